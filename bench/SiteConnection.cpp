#include "SiteConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace qob::bench {

namespace {

std::string headerValue(const std::string& head, const std::string& name) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    std::size_t start = at + 3 + name.size();
    while (start < head.size() && head[start] == ' ')
        ++start;
    return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace

SiteConnection::SiteConnection(int port, std::string source)
    : port_(port), source_(std::move(source)) {}

SiteConnection::~SiteConnection() {
    close();
}

std::optional<int> SiteConnection::get(const std::string& target, std::string& publication) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fd_ < 0 && !open()) return std::nullopt;
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: qob-site-load\r\n\r\n";
        if (sendAll(request)) {
            if (const auto status = readAnswer(publication)) return status;
        }
        close();  // the server closed a kept connection: once more on a new one
    }
    return std::nullopt;
}

bool SiteConnection::open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (!source_.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, source_.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close();
            return false;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    buffer_.clear();
    return true;
}

void SiteConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SiteConnection::sendAll(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool SiteConnection::fill() {
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<int> SiteConnection::readAnswer(std::string& publication) {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (buffer_.size() > 1 << 20 || !fill()) return std::nullopt;
    const std::string head = buffer_.substr(0, end);
    if (head.rfind("HTTP/1.1 ", 0) != 0) return std::nullopt;
    const int status = std::atoi(head.c_str() + 9);
    const std::size_t length =
        static_cast<std::size_t>(std::atol(headerValue(head, "content-length").c_str()));
    while (buffer_.size() < end + 4 + length)
        if (!fill()) return std::nullopt;
    buffer_.erase(0, end + 4 + length);
    publication = headerValue(head, "x-qob-publication");
    const std::string connection = headerValue(head, "connection");
    if (connection == "close" || connection == "Close") close();
    return status;
}

}  // namespace qob::bench
