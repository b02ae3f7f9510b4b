// What one client may hold of the HTTP server: its connections counted per address over
// every thread, and its time for a request's line and headers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionLimits.h"

namespace qob::site {
namespace {

using namespace std::chrono_literals;

// An address as the server's accept policy receives it.
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;

    explicit Address(const std::string& text) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            length = sizeof(sockaddr_in);
        } else if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            length = sizeof(sockaddr_in6);
        }
    }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

class Recorded {
  public:
    std::function<void(const std::string&)> log() {
        return [this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            lines_ += line + "\n";
        };
    }
    std::string lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::string lines_;
};

// Connection handles as the server gives them: any distinct pointers.
const int kConnections[8] = {};

TEST(ConnectionLimits, AnAddressHoldsItsShareOverEveryThreadAndGetsItBackWhenClosed) {
    Recorded log;
    ConnectionLimits limits({2, 0ms, 10s}, log.log());
    const Address a("192.0.2.7"), b("198.51.100.1");
    const auto open = [&](const Address& from, const void* connection) {
        if (!limits.admit(from.get(), from.length)) return false;
        limits.opened(connection, -1);
        return true;
    };
    EXPECT_TRUE(open(a, &kConnections[0]));
    bool onAnotherThread = true;
    std::thread([&] { onAnotherThread = open(a, &kConnections[1]); }).join();
    EXPECT_TRUE(onAnotherThread);
    std::thread([&] { onAnotherThread = open(a, &kConnections[2]); }).join();
    EXPECT_FALSE(onAnotherThread);
    EXPECT_FALSE(open(a, &kConnections[2]));
    EXPECT_TRUE(open(b, &kConnections[3]));
    EXPECT_EQ(limits.openFrom(a.get(), a.length), 2u);

    limits.closed(&kConnections[1]);
    EXPECT_TRUE(open(a, &kConnections[4]));
    EXPECT_EQ(limits.openCount(), 3u);

    // A place kept for a connection the server failed to set up comes back at the next
    // admission on that thread.
    limits.closed(&kConnections[4]);
    EXPECT_TRUE(limits.admit(a.get(), a.length));
    EXPECT_TRUE(limits.admit(a.get(), a.length));
    limits.opened(&kConnections[5], -1);
    EXPECT_EQ(limits.openFrom(a.get(), a.length), 2u);
}

TEST(ConnectionLimits, AnIpv6HostIsCountedByItsNetworkAndMappedIpv4AsItself) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"::ffff:192.0.2.7", "192.0.2.7", true},
        {"192.0.2.7", "192.0.2.8", false},
    };
    for (const Case& c : cases) {
        const Address a(c.a), b(c.b);
        EXPECT_EQ(ConnectionLimits::addressKey(a.get(), a.length) ==
                      ConnectionLimits::addressKey(b.get(), b.length),
                  c.same)
            << c.a << " " << c.b;
    }
    const Address v6("2001:db8:1:2::1");
    EXPECT_EQ(ConnectionLimits::keyText(ConnectionLimits::addressKey(v6.get(), v6.length)),
              "2001:db8:1:2::/64");

    ConnectionLimits limits({1, 0ms, 10s}, [](const std::string&) {});
    const Address first("2001:db8:1:2::1"), second("2001:db8:1:2::2");
    ASSERT_TRUE(limits.admit(first.get(), first.length));
    limits.opened(&kConnections[0], -1);
    EXPECT_FALSE(limits.admit(second.get(), second.length));
}

// Whether the server's end of a socket pair was shut: its peer reads the end.
bool shut(int peer) {
    char byte;
    return recv(peer, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(ConnectionLimits, AConnectionSlowerThanTheHeaderTimeIsClosedWhateverItSends) {
    Recorded log;
    ConnectionLimits limits({0, 300ms, 10s}, log.log());
    limits.start();
    int slow[2], answered[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, slow), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, answered), 0);
    const Address from("192.0.2.7");
    for (const int* pair : {slow, answered}) {
        ASSERT_TRUE(limits.admit(from.get(), from.length));
        limits.opened(pair, pair[0]);
    }
    // Its headers came: no deadline while it is answered, however long that takes.
    limits.requestRead(answered);
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(shut(slow[1]));
    EXPECT_FALSE(shut(answered[1]));

    // Answered, it has the same time again for its next request.
    limits.answered(answered);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(shut(answered[1]));
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(shut(answered[1]));
    limits.stop();
    EXPECT_NE(log.lines().find("for not sending a request's line and headers within 0.3 s: "
                               "192.0.2.7 2"),
              std::string::npos)
        << log.lines();
    for (const int* pair : {slow, answered}) {
        limits.closed(pair);
        close(pair[0]);
        close(pair[1]);
    }
}

TEST(ConnectionLimits, RefusalsAreCountedInOneLineNotOneEach) {
    Recorded log;
    ConnectionLimits limits({1, 0ms, 200ms}, log.log());
    limits.start();
    const Address a("192.0.2.7");
    ASSERT_TRUE(limits.admit(a.get(), a.length));
    limits.opened(&kConnections[0], -1);
    for (int k = 0; k < 1000; ++k)
        EXPECT_FALSE(limits.admit(a.get(), a.length));
    std::this_thread::sleep_for(600ms);
    limits.stop();
    const std::string lines = log.lines();
    EXPECT_NE(lines.find("192.0.2.7 1000"), std::string::npos) << lines;
    // And at the end, the most the address held at once.
    EXPECT_NE(lines.find("at most 1 of one address were open at once"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

}  // namespace
}  // namespace qob::site
