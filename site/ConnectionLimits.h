#pragma once
// What one client may hold of the HTTP server: how many connections one address keeps
// open, counted over every thread of the server, and how long a connection may take to
// send a request's line and headers. libmicrohttpd's own options cannot say either: it
// splits its total of connections between its threads, and its timeout is reset by
// every byte, so a client that sends one byte a second is never timed out.
//
// The server calls admit() from its accept policy and the other members from its
// connection and request callbacks; a thread of this class closes the connections that
// overrun their time, and writes a summary of the refused and closed ones to the log.

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace qob::site {

class ConnectionLimits {
  public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        unsigned perAddress = 64;                        // 0: no limit
        std::chrono::milliseconds headerTimeout{10000};  // 0: none
        std::chrono::milliseconds summaryInterval{10000};
    };

    // `log` takes one line without its time; it is called from this class's own thread.
    ConnectionLimits(Settings settings, std::function<void(const std::string&)> log);
    ~ConnectionLimits();
    ConnectionLimits(const ConnectionLimits&) = delete;
    ConnectionLimits& operator=(const ConnectionLimits&) = delete;

    // Starts and stops the thread that closes overdue connections; stopping writes what
    // the summary has not yet told.
    void start();
    void stop();

    // Whether a connection from this address may open; when it may, the place it takes is
    // kept for it until opened() on the same thread. A place kept for a connection that
    // never opened (the server failed to set it up) is given back at the next call.
    bool admit(const sockaddr* address, socklen_t length);
    // The connection admitted last on this thread has opened on socket `fd`.
    void opened(const void* connection, int fd);
    // Its request's line and headers have come whole: no deadline while it is answered.
    void requestRead(const void* connection);
    // Its answer has gone: the next request's line and headers have the same time again.
    void answered(const void* connection);
    void closed(const void* connection);

    // The connections open now, and those of one address (for tests).
    std::size_t openCount() const;
    unsigned openFrom(const sockaddr* address, socklen_t length) const;

    // What the limit counts of an address: an IPv4 address, or the /64 network of an IPv6
    // one (one host is given a whole /64); empty for any other kind of address.
    static std::string addressKey(const sockaddr* address, socklen_t length);
    static std::string keyText(const std::string& key);

  private:
    struct Open {
        int fd = -1;
        std::string key;  // addressKey()
        bool counted = false;
        Clock::time_point due;  // max(): no deadline
    };

    void release(const std::string& key);  // with mutex_ held
    void watch();
    void closeOverdue(Clock::time_point now);
    // At the end (`last`), also the most connections one address held at once.
    void writeSummary(bool last);

    const Settings settings_;
    const std::function<void(const std::string&)> log_;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, unsigned> perAddress_;
    unsigned mostFromOneAddress_ = 0;  // at once, since the start
    std::unordered_map<const void*, Open> open_;
    // Since the last summary: refusals and closings by address (a bounded number of them).
    std::map<std::string, unsigned long> refused_;
    std::map<std::string, unsigned long> overdue_;
    unsigned long refusedElsewhere_ = 0;
    unsigned long overdueElsewhere_ = 0;

    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace qob::site
