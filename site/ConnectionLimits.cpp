/*
 * Limits what each client address may hold of the HTTP server, and how long a connection may wait
 * before its request headers arrive. admit keeps a place in a thread_local reservation. opened
 * moves that place into open_, keyed by the connection pointer, and sets a deadline. requestRead
 * lifts the deadline, answered sets it again, and closed gives the place back. A watcher thread
 * wakes every tick to shut down sockets past their deadline and to log counts of refused and
 * closed connections, clearing them after each summary. All shared state is read and changed under
 * mutex_.
 */
#include "ConnectionLimits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace qob::site {

namespace {

// The place admit() kept on this thread for the connection the server is setting up.
struct Reservation {
    // Lets a reservation left on this thread by another ConnectionLimits be told apart and
    // ignored.
    const ConnectionLimits* owner = nullptr;
    std::string key;
    bool counted = false;
};
// thread_local because the server calls admit and then opened on the same thread for one
// connection, so nothing else has to link the two calls.
thread_local Reservation reservation;

// A connection can outlive its deadline by up to about one tick before closeOverdue sees it.
constexpr auto kTick = std::chrono::milliseconds(200);
// Addresses the summary names one by one; the others are counted together.
constexpr std::size_t kNamedAddresses = 256;

// Once 256 distinct keys are named, keys already present keep counting, but any new key adds to
// `elsewhere` instead. This bounds the map however many addresses appear.
void note(std::map<std::string, unsigned long>& counts, unsigned long& elsewhere,
          const std::string& key) {
    const auto found = counts.find(key);
    if (found != counts.end())
        ++found->second;
    else if (counts.size() < kNamedAddresses)
        counts.emplace(key, 1);
    else
        ++elsewhere;
}

// "127.0.0.1 12345, 10.0.0.7 12 and 3 from other addresses": the most frequent first.
std::string countsText(const std::map<std::string, unsigned long>& counts,
                       unsigned long elsewhere) {
    // Sorted by count, highest first, and ties come out in no set order. With seven addresses, the
    // first five are named and the counts of the other two join `others`.
    std::vector<std::pair<std::string, unsigned long>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    constexpr std::size_t kShown = 5;
    unsigned long others = elsewhere;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i >= kShown) {
            others += sorted[i].second;
            continue;
        }
        if (!text.empty()) text += ", ";
        text += ConnectionLimits::keyText(sorted[i].first) + " " + std::to_string(sorted[i].second);
    }
    if (others > 0) text += " and " + std::to_string(others) + " from other addresses";
    return text;
}

// %g drops trailing zeros: 10000 ms prints "10" and 1500 ms prints "1.5".
std::string secondsText(std::chrono::milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(time).count());
    return text;
}

}  // namespace

ConnectionLimits::ConnectionLimits(Settings settings, std::function<void(const std::string&)> log)
    : settings_(settings), log_(std::move(log)) {}

ConnectionLimits::~ConnectionLimits() {
    stop();
}

void ConnectionLimits::start() {
    const std::lock_guard lock(mutex_);
    // A second start while the watcher runs does nothing.
    if (watcher_.joinable()) return;
    // Cleared so that start after stop runs the watcher again.
    stopping_ = false;
    watcher_ = std::thread([this] { watch(); });
}

void ConnectionLimits::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The destructor also calls this, so the watcher is joined before the members it reads are
    // destroyed. A second call finds nothing to join.
    if (watcher_.joinable()) watcher_.join();
}

std::string ConnectionLimits::addressKey(const sockaddr* address, socklen_t length) {
    if (address == nullptr) return {};
    // The length check keeps a short buffer from being read as a full sockaddr_in. A short buffer
    // gives the empty key, and the connection goes uncounted.
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        return std::string(reinterpret_cast<const char*>(&v4), 4);
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        const auto* bytes = reinterpret_cast<const char*>(&v6);
        // A v4-mapped IPv6 address counts under the same 4-byte key as the plain IPv4 client.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) return std::string(bytes + 12, 4);
        return std::string(bytes, 8);
    }
    return {};
}

std::string ConnectionLimits::keyText(const std::string& key) {
    char text[INET6_ADDRSTRLEN] = "";
    // The key's size tells its kind: 4 bytes for IPv4, 8 for an IPv6 /64. Any other size,
    // including the empty key, prints "-".
    if (key.size() == 4) {
        in_addr v4{};
        std::memcpy(&v4, key.data(), 4);
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return text;
    }
    if (key.size() == 8) {
        in6_addr v6{};
        // The 8 prefix bytes fill the first half, and the rest stays zero, so a network prints as
        // its prefix followed by "::/64".
        std::memcpy(&v6, key.data(), 8);
        inet_ntop(AF_INET6, &v6, text, sizeof text);
        return std::string(text) + "/64";
    }
    return "-";
}

void ConnectionLimits::release(const std::string& key) {
    const auto found = perAddress_.find(key);
    if (found == perAddress_.end()) return;
    // Erased at zero, so perAddress_ only holds addresses with open connections, and openFrom
    // returns 0 for the rest.
    if (--found->second == 0) perAddress_.erase(found);
}

bool ConnectionLimits::admit(const sockaddr* address, socklen_t length) {
    std::string key = addressKey(address, length);
    const std::lock_guard lock(mutex_);
    // The last place kept on this thread never reached opened(), so it is given back before this
    // one is judged.
    if (reservation.owner == this && reservation.counted) release(reservation.key);
    reservation = {};
    // With no limit set, or an address of another kind, the connection is admitted and never
    // counted.
    const bool counted = settings_.perAddress != 0 && !key.empty();
    if (counted) {
        const auto found = perAddress_.find(key);
        // With perAddress 64, an address holding 64 places has its 65th connection refused. A
        // refused connection takes no place.
        if (found != perAddress_.end() && found->second >= settings_.perAddress) {
            note(refused_, refusedElsewhere_, key);
            return false;
        }
        // operator[] inserts an absent key at zero before the increment.
        mostFromOneAddress_ = std::max(mostFromOneAddress_, ++perAddress_[key]);
    }
    reservation = {this, std::move(key), counted};
    return true;
}

void ConnectionLimits::opened(const void* connection, int fd) {
    const std::lock_guard lock(mutex_);
    Open open;
    open.fd = fd;
    // Without a reservation from this instance, the connection stays uncounted with an empty key,
    // and closed() releases nothing for it.
    if (reservation.owner == this) {
        open.key = std::move(reservation.key);
        open.counted = reservation.counted;
        reservation = {};
    }
    // A headerTimeout of zero means no deadline at all.
    open.due = settings_.headerTimeout.count() > 0 ? Clock::now() + settings_.headerTimeout
                                                   : Clock::time_point::max();
    open_[connection] = std::move(open);
}

void ConnectionLimits::requestRead(const void* connection) {
    const std::lock_guard lock(mutex_);
    const auto found = open_.find(connection);
    // The deadline stays off while the handler runs and the answer is sent, so a slow answer is
    // never cut off.
    if (found != open_.end()) found->second.due = Clock::time_point::max();
}

void ConnectionLimits::answered(const void* connection) {
    // settings_ is const, so it is read here without the lock.
    if (settings_.headerTimeout.count() <= 0) return;
    const std::lock_guard lock(mutex_);
    const auto found = open_.find(connection);
    if (found != open_.end()) found->second.due = Clock::now() + settings_.headerTimeout;
}

void ConnectionLimits::closed(const void* connection) {
    const std::lock_guard lock(mutex_);
    const auto found = open_.find(connection);
    if (found == open_.end()) return;
    // Only a connection that took a place gives one back, so uncounted ones cannot lower another
    // address's count.
    if (found->second.counted) release(found->second.key);
    open_.erase(found);
}

std::size_t ConnectionLimits::openCount() const {
    const std::lock_guard lock(mutex_);
    return open_.size();
}

unsigned ConnectionLimits::openFrom(const sockaddr* address, socklen_t length) const {
    const std::string key = addressKey(address, length);
    const std::lock_guard lock(mutex_);
    const auto found = perAddress_.find(key);
    return found == perAddress_.end() ? 0 : found->second;
}

void ConnectionLimits::watch() {
    // With the default 10000 ms, the first summary comes about ten seconds after start, and later
    // ones at least that far apart.
    Clock::time_point nextSummary = Clock::now() + settings_.summaryInterval;
    std::unique_lock lock(mutex_);
    // wait_for returns true only once stopping_ is set. Each tick releases the lock for the work,
    // because closeOverdue and writeSummary take the mutex themselves.
    while (!wake_.wait_for(lock, kTick, [this] { return stopping_; })) {
        lock.unlock();
        const Clock::time_point now = Clock::now();
        closeOverdue(now);
        if (now >= nextSummary) {
            writeSummary(false);
            nextSummary = now + settings_.summaryInterval;
        }
        lock.lock();
    }
    lock.unlock();
    // Runs after the loop ends, so counts made since the last summary still reach the log.
    writeSummary(true);
}

void ConnectionLimits::closeOverdue(Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    for (auto& [connection, open] : open_) {
        // A deadline of max() never passes.
        if (open.due > now) continue;
        // The server's thread finds the socket closed at its next turn and ends the
        // connection. The socket is still the connection's: closed() takes it out of
        // open_ under this mutex before the server closes it.
        ::shutdown(open.fd, SHUT_RDWR);
        // Setting max() here means each overdue connection is shut down and counted once, not on
        // every later tick.
        open.due = Clock::time_point::max();
        note(overdue_, overdueElsewhere_, open.key);
    }
}

void ConnectionLimits::writeSummary(bool last) {
    std::vector<std::string> lines;
    {
        const std::lock_guard lock(mutex_);
        // Only the final summary reports the peak count per address.
        if (last && settings_.perAddress != 0)
            lines.push_back("connections: at most " + std::to_string(mostFromOneAddress_) +
                            " of one address were open at once (it may hold " +
                            std::to_string(settings_.perAddress) + ")");
        if (!refused_.empty() || refusedElsewhere_ > 0)
            lines.push_back("connections refused since the last count, their address holding " +
                            std::to_string(settings_.perAddress) +
                            " already: " + countsText(refused_, refusedElsewhere_));
        if (!overdue_.empty() || overdueElsewhere_ > 0)
            lines.push_back(
                "connections closed since the last count for not sending a "
                "request's line and headers within " +
                secondsText(settings_.headerTimeout) +
                " s: " + countsText(overdue_, overdueElsewhere_));
        // Clearing here makes each summary cover only its own interval. log_ is called after the
        // lock is released, so a slow log does not hold up the server's threads.
        refused_.clear();
        overdue_.clear();
        refusedElsewhere_ = overdueElsewhere_ = 0;
    }
    for (const std::string& line : lines)
        log_(line);
}

}  // namespace qob::site
