/*
 * Runs the site's HTTP server on libmicrohttpd. start reads the host as an IPv4 or IPv6 literal,
 * creates and starts ConnectionLimits, then starts the daemon with the static callbacks of
 * HttpServerCallbacks, each finding the HttpServer through cls. For each request, begin allocates
 * an Exchange holding the target and client, answer calls the handler once and queues its reply,
 * and end writes one access line and frees the Exchange. The accept policy and the connection
 * notifications feed ConnectionLimits. Lines from every thread are written under one mutex.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ConnectionLimits.h"
#include "SiteTime.h"

namespace qob::site {

// Lives in MHD's per-request context from begin to end. A status of 0 means no answer has been
// queued yet.
struct HttpServer::Exchange {
    std::string target;
    std::string client;
    std::string method;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    int status = 0;
};

namespace {

// Shared by every HttpServer in the process, so lines written from different threads never
// interleave.
std::mutex logMutex;

std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address == nullptr) return "-";
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    // An unknown family, or a failed conversion, leaves the buffer empty and gives "-".
    return text[0] != '\0' ? text : "-";
}

void writeLine(std::ostream& log, const std::string& line) {
    const std::lock_guard lock(logMutex);
    log << line << '\n' << std::flush;
}

std::string nowText() {
    // The current time in sortableText's form, followed by "Z".
    return sortableText(utcDateTime(std::chrono::system_clock::now())) + "Z";
}

}  // namespace

struct HttpServerCallbacks {
    // The accept policy: the place of a new connection in its address's count.
    static MHD_Result admit(void* cls, const sockaddr* address, socklen_t length) {
        auto* server = static_cast<HttpServer*>(cls);
        // Returning MHD_NO makes MHD refuse the connection. A refused connection never reaches
        // opened(), so it holds no place.
        return server->limits_->admit(address, length) ? MHD_YES : MHD_NO;
    }

    static void connection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code) {
        (void)socketContext;
        auto* server = static_cast<HttpServer*>(cls);
        // Any code other than STARTED is taken as the close and releases the connection's place.
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            server->limits_->opened(connection, info != nullptr ? info->connect_fd : -1);
        } else {
            server->limits_->closed(connection);
        }
    }

    // Called once a request line has been read, before the target is taken apart.
    static void* begin(void* cls, const char* uri, MHD_Connection* connection) {
        (void)cls;
        // Freed in end, which receives it back through the request context.
        auto* exchange = new HttpServer::Exchange;
        exchange->target = uri != nullptr ? uri : "";
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        exchange->client = addressText(info != nullptr ? info->client_addr : nullptr);
        return exchange;
    }

    static MHD_Result answer(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char* version, const char* uploadData,
                             size_t* uploadDataSize, void** context) {
        (void)url;
        (void)version;
        (void)uploadData;
        auto* server = static_cast<HttpServer*>(cls);
        auto* exchange = static_cast<HttpServer::Exchange*>(*context);
        // MHD_NO ends the connection when no Exchange exists for the request.
        if (exchange == nullptr) return MHD_NO;
        // MHD calls answer again for each chunk of a request body. Once a reply is queued, the
        // data is marked consumed and otherwise ignored.
        if (exchange->status != 0) {
            // A body after the answer is passed over.
            *uploadDataSize = 0;
            return MHD_YES;
        }
        exchange->method = method != nullptr ? method : "";
        // The first call means the line and headers are whole, so the header deadline is lifted
        // here.
        server->limits_->requestRead(connection);

        HttpRequest request;
        request.method = exchange->method;
        request.target = exchange->target;
        request.clientAddress = exchange->client;
        // Captures the connection, so the lookup is only meaningful during the handler call.
        request.header = [connection](const char* name) -> std::optional<std::string> {
            const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        };

        HttpResponse reply;
        try {
            reply = server->handler_(request);
        } catch (const std::exception& e) {
            HttpServer::writeLog(server->log_, std::string("error: ") + e.what());
            // The handler's std::exception is logged, and the client gets a plain 500 in its
            // place.
            reply = HttpResponse{500, "text/plain; charset=utf-8", "internal error\n", {}};
        }

        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
        for (const auto& [name, value] : reply.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        // Stored before queueing, so later calls for this request skip to the upload branch and
        // end() can log the status.
        exchange->status = reply.status;
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        // Drops this function's reference once the response is queued; a queued response stays
        // with the connection.
        MHD_destroy_response(response);
        return queued;
    }

    static void end(void* cls, MHD_Connection* connection, void** context,
                    MHD_RequestTerminationCode code) {
        auto* server = static_cast<HttpServer*>(cls);
        // Only a completed request arms the deadline again for the next request on a kept-alive
        // connection.
        if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK) server->limits_->answered(connection);
        auto* exchange = static_cast<HttpServer::Exchange*>(*context);
        if (exchange == nullptr) return;
        *context = nullptr;
        const auto took = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - exchange->started)
                              .count();
        char duration[32];
        // A request that took 12.345 ms prints "12.3ms".
        std::snprintf(duration, sizeof duration, "%.1fms", took);
        std::string line = nowText() + " " + exchange->client + " " +
                           (exchange->method.empty() ? std::string("-") : exchange->method) + " " +
                           HttpServer::shortTarget(exchange->target) + " " +
                           (exchange->status != 0 ? std::to_string(exchange->status) : "-") + " " +
                           duration;
        if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) line += " (not completed)";
        writeLine(server->log_, line);
        delete exchange;
    }

    static void library(void* cls, const char* format, va_list arguments) {
        auto* server = static_cast<HttpServer*>(cls);
        // A client that goes away before its request is whole is no fault of the site, and
        // a line each would let any client fill the log; the request's own line says
        // "(not completed)", and ConnectionLimits counts the connections it closed.
        for (const char* gone : {"Connection was closed by remote side",
                                 "Connection socket is closed when reading request"})
            if (std::strncmp(format, gone, std::strlen(gone)) == 0) return;
        // Messages longer than 511 characters are cut short.
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string message = text;
        // writeLine adds its own newline, so the library's trailing line breaks are removed.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        HttpServer::writeLog(server->log_, "http: " + message);
    }
};

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler, std::ostream& log)
    : options_(std::move(options)), handler_(std::move(handler)), log_(log) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start() {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_USE_ERROR_LOG;
    // Only numeric addresses are accepted; a host name fails both parses and start returns false.
    if (inet_pton(AF_INET, options_.host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        // Port 0 lets the system choose one. port_ then reads back the bound port once the daemon
        // is up.
        v4.sin_port = htons(options_.port);
        address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, options_.host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(options_.port);
        address = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        error_ = "not an IP address: " + options_.host;
        return false;
    }

    ConnectionLimits::Settings limits;
    limits.perAddress = options_.connectionsPerAddress;
    limits.headerTimeout = std::chrono::seconds(options_.headerTimeoutSeconds);
    // Created before the daemon, because the accept policy and notifications use limits_ from the
    // first connection on.
    limits_ = std::make_unique<ConnectionLimits>(
        limits, [this](const std::string& line) { writeLog(log_, "http: " + line); });
    limits_->start();

    // MHD_USE_AUTO waits on epoll on Linux. MHD gives each thread of its pool an equal
    // share of the connection limit, and a thread that holds its share stops accepting
    // while the others go on; the count per address is ConnectionLimits', over the pool.
    daemon_ = MHD_start_daemon(
        flags, options_.port, &HttpServerCallbacks::admit, this, &HttpServerCallbacks::answer, this,
        MHD_OPTION_EXTERNAL_LOGGER, &HttpServerCallbacks::library, this, MHD_OPTION_SOCK_ADDR,
        address, MHD_OPTION_THREAD_POOL_SIZE, options_.threads, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        options_.connectionMemory, MHD_OPTION_CONNECTION_LIMIT, options_.connectionLimit,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.timeoutSeconds, MHD_OPTION_NOTIFY_CONNECTION,
        &HttpServerCallbacks::connection, this, MHD_OPTION_URI_LOG_CALLBACK,
        &HttpServerCallbacks::begin, this, MHD_OPTION_NOTIFY_COMPLETED, &HttpServerCallbacks::end,
        this, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
                 std::strerror(errno);
        // Stops the watcher again, so a failed start leaves no thread running.
        limits_->stop();
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : options_.port;
    return true;
}

void HttpServer::stop() {
    // The daemon stops first, so close notifications arriving during shutdown still reach limits_.
    // The final summary, written by limits_->stop(), then includes them.
    if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (limits_) limits_->stop();
}

void HttpServer::writeLog(std::ostream& log, const std::string& text) {
    writeLine(log, nowText() + " " + text);
}

std::string HttpServer::shortTarget(std::string_view target) {
    constexpr std::size_t kShown = 80;
    // Only printable ASCII reaches the log, so a target cannot forge a line of its own.
    std::string shown(target.substr(0, kShown));
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E) c = '?';
    if (target.size() <= kShown) return shown;
    // A 200-byte target shows its first 80 characters followed by "...(200 bytes)".
    return shown + "...(" + std::to_string(target.size()) + " bytes)";
}

}  // namespace qob::site
