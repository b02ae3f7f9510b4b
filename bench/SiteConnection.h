#pragma once
// One keep-alive HTTP/1.1 connection to a site on 127.0.0.1, for qob-site-load: GET
// requests one after another, answers read by their Content-Length.

#include <optional>
#include <string>

namespace qob::bench {

class SiteConnection {
  public:
    // `source`: the local address to connect from (127.0.0.x), or empty for the system's
    // choice.
    SiteConnection(int port, std::string source);
    ~SiteConnection();
    SiteConnection(const SiteConnection&) = delete;
    SiteConnection& operator=(const SiteConnection&) = delete;

    // Sends a GET and reads the answer; nothing when the exchange fails. A connection the
    // server closed while it was kept is opened again once. `publication` receives the
    // X-Qob-Publication header.
    std::optional<int> get(const std::string& target, std::string& publication);

  private:
    bool open();
    void close();
    bool sendAll(const std::string& data);
    bool fill();
    std::optional<int> readAnswer(std::string& publication);

    int port_;
    std::string source_;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace qob::bench
