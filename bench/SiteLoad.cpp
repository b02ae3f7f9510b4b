// qob-site-load: a load generator for the game's website on 127.0.0.1. Clients publish
// score records, each record sent twice by two clients at about the same moment, then
// read the ranking; both bounded in count and in time. It prints the rate and the p50
// and p99 latencies of each, and how the publications were answered.
//
// The records are written by the game's own record procedure from games a seeded
// player played by the rules, each saved at its own moment so that every one is a
// record of its own.
//
// Besides, the clients may come from several local addresses (as players behind a proxy
// do), connections that never finish a request may hold the site's places meanwhile,
// and a probe may time a visitor's requests from another address.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GamePlayer.h"
#include "HeldConnections.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"
#include "SampleGame.h"
#include "SiteConnection.h"

namespace {

using namespace qob;
using Clock = std::chrono::steady_clock;

struct Options {
    int port = 0;
    int clients = 32;
    int records = 2000;
    int rankings = 20000;
    int seconds = 60;  // for each phase
    int sources = 0;
    int hold = 0;
    int probe = 0;
    std::string answers;
};

const char* const kUsage =
    "usage: qob-site-load --port PORT [--clients N] [--records N] [--rankings N] [--seconds N]\n"
    "                     [--sources N] [--hold N] [--probe N] [--answers FILE]\n"
    "\n"
    "Loads the website at 127.0.0.1:PORT (the only host it talks to):\n"
    "  --clients N    concurrent clients, each on a connection of its own (32)\n"
    "  --records N    score records to publish; each is sent twice, by two clients (2000)\n"
    "  --rankings N   ranking pages to read (20000)\n"
    "  --seconds N    the longest each phase may take (60)\n"
    "  --sources N    the clients connect from 127.0.0.2 to 127.0.0.(N+1), client k from\n"
    "                 the (k mod N)-th (0: the system's choice, 127.0.0.1)\n"
    "  --hold N       meanwhile N connections from 127.0.0.1 hold places without ever\n"
    "                 finishing a request: half a request line, then a byte a second;\n"
    "                 each is opened again when the site closes it (0)\n"
    "  --probe N      first, N ranking pages from 127.0.0.2, one every 20 ms, each on a\n"
    "                 new connection, as visitors come (0)\n"
    "  --answers FILE each publication's record name, answer and client address, a line\n"
    "                 each: accepted, already-published, refused or failed\n";

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    struct Number {
        const char* option;
        int* value;
        long low, high;
    };
    const Number numbers[] = {
        {"--port", &o.port, 1, 65535},        {"--clients", &o.clients, 1, 256},
        {"--records", &o.records, 0, 100000}, {"--rankings", &o.rankings, 0, 1000000},
        {"--seconds", &o.seconds, 1, 600},    {"--sources", &o.sources, 0, 250},
        {"--hold", &o.hold, 0, 20000},        {"--probe", &o.probe, 0, 100000},
    };
    if (argc % 2 == 0) return std::nullopt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--answers") {
            o.answers = argv[i + 1];
            continue;
        }
        const Number* number = nullptr;
        for (const Number& n : numbers)
            if (option == n.option) number = &n;
        char* end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        if (number == nullptr || *end != '\0' || value < number->low || value > number->high)
            return std::nullopt;
        *number->value = static_cast<int>(value);
    }
    if (o.port == 0) return std::nullopt;
    return o;
}

// The games behind the records: each mode, ended in each way the rules end it, and a
// "sport" game of thirty levels.
std::vector<GameState> playedGames() {
    std::vector<GameState> games;
    for (const test::GameKind kind :
         {test::GameKind::LimWhole, test::GameKind::LimDeadBoard, test::GameKind::GameToItsEnd,
          test::GameKind::SportClock, test::GameKind::SportNoRingLeft}) {
        const auto g = test::playGameOf(kind);
        if (g) games.push_back(g->recorded());
    }
    test::SampleGame sport(test::GameKind::SportRunning, 1);
    sport.player.play([&sport] { return sport.game.state.levelNo >= 30; });
    games.push_back(sport.game.state);
    return games;
}

// The player's name in record `i`: what tells the records apart in the database.
std::string recordName(int i) {
    return "负载" + std::to_string(i);
}

// The publication address of `count` records, each saved one second after the last.
std::vector<std::string> publications(int count) {
    const std::vector<GameState> games = playedGames();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qob-site-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "r.rec").string();
    std::vector<std::string> targets;
    for (int i = 0; i < count; ++i) {
        GameState state = games[static_cast<std::size_t>(i) % games.size()];
        test::FakeWindow window;
        window.folder = folder.string();
        // From 2005-6-2 0:00:00 on, after every game's start.
        window.clock = DateTime{2005, 6, 2 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60};
        RecordFiles files(state, window, "");
        window.inputs.push_back(recordName(i));
        window.files.push_back(path);
        files.RecFileSave();
        targets.push_back(uploadAddress("", readRecordFile(path).text));
    }
    std::filesystem::remove_all(folder);
    return targets;
}

// One request of a client's list; `record` is the publication's record, or -1.
struct Request {
    std::string target;
    int record = -1;
};

struct Answer {
    int record;
    std::string answer;  // accepted, already-published, refused or failed
    std::string source;
};

struct PhaseResult {
    std::vector<double> latencies;  // milliseconds
    double seconds = 0;
    int failed = 0;  // no answer, or a status other than 200
    int accepted = 0, already = 0, refused = 0;
    std::vector<Answer> answers;  // of the publications
};

// The local address client `c` connects from.
std::string sourceOf(const Options& o, std::size_t c) {
    if (o.sources == 0) return {};
    return "127.0.0." + std::to_string(2 + c % static_cast<std::size_t>(o.sources));
}

// Each client sends its own list of targets in order, until the list or the time is
// through.
PhaseResult runPhase(const Options& o, const std::vector<std::vector<Request>>& lists) {
    std::vector<PhaseResult> parts(lists.size());
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(o.seconds);
    std::vector<std::thread> clients;
    for (std::size_t c = 0; c < lists.size(); ++c)
        clients.emplace_back([&, c] {
            const std::string source = sourceOf(o, c);
            bench::SiteConnection connection(o.port, source);
            PhaseResult& part = parts[c];
            for (const Request& request : lists[c]) {
                if (Clock::now() >= deadline) break;
                std::string publication;
                const Clock::time_point sent = Clock::now();
                const std::optional<int> status = connection.get(request.target, publication);
                part.latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                const bool failed = !status || *status != 200;
                if (failed) ++part.failed;
                if (publication == "accepted") ++part.accepted;
                if (publication == "already-published") ++part.already;
                if (publication == "refused") ++part.refused;
                if (request.record >= 0)
                    part.answers.push_back({request.record,
                                            failed || publication.empty() ? "failed" : publication,
                                            source.empty() ? "-" : source});
            }
        });
    for (std::thread& t : clients)
        t.join();
    PhaseResult all;
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const PhaseResult& part : parts) {
        all.latencies.insert(all.latencies.end(), part.latencies.begin(), part.latencies.end());
        all.failed += part.failed;
        all.accepted += part.accepted;
        all.already += part.already;
        all.refused += part.refused;
        all.answers.insert(all.answers.end(), part.answers.begin(), part.answers.end());
    }
    std::sort(all.latencies.begin(), all.latencies.end());
    return all;
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const std::size_t at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

void print(const char* what, const PhaseResult& r) {
    std::printf("%s: %zu requests in %.2f s, %.0f/s, p50 %.2f ms, p99 %.2f ms, failed %d\n", what,
                r.latencies.size(), r.seconds, static_cast<double>(r.latencies.size()) / r.seconds,
                percentile(r.latencies, 0.50), percentile(r.latencies, 0.99), r.failed);
}

// A visitor from 127.0.0.2: a page every 20 ms, each on a new connection.
PhaseResult probe(const Options& o) {
    PhaseResult r;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(o.seconds);
    for (int k = 0; k < o.probe && Clock::now() < deadline; ++k) {
        bench::SiteConnection connection(o.port, "127.0.0.2");
        std::string publication;
        const Clock::time_point sent = Clock::now();
        const std::optional<int> status = connection.get("/qob/sslist.htm", publication);
        r.latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!status || *status != 200) ++r.failed;
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(20));
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(r.latencies.begin(), r.latencies.end());
    return r;
}

// Room for the held connections and the clients' under the limit of open files.
void raiseFileLimit(const Options& o) {
    const rlim_t needed = static_cast<rlim_t>(o.hold) + static_cast<rlim_t>(o.clients) + 64;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= needed) return;
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? needed : std::min(needed, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Options& o = *options;
    const auto clients = static_cast<std::size_t>(o.clients);
    raiseFileLimit(o);

    const std::vector<std::string> records = publications(o.records);

    std::unique_ptr<bench::HeldConnections> held;
    if (o.hold > 0) {
        held = std::make_unique<bench::HeldConnections>(o.port, "127.0.0.1", o.hold);
        // Time for the site to take or refuse them all.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    bool sound = true;
    if (o.probe > 0) {
        const PhaseResult probed = probe(o);
        print("probe", probed);
        sound = sound && probed.failed == 0;
    }

    // Record r goes to client r mod C and, right after, to the next client, at the same
    // place in its list: the two copies race.
    std::vector<std::vector<Request>> lists(clients);
    if (o.records > 0) {
        for (std::size_t r = 0; r < records.size(); ++r) {
            const int record = static_cast<int>(r);
            lists[r % clients].push_back({records[r], record});
            lists[(r + 1) % clients].push_back({records[r], record});
        }
        const PhaseResult published = runPhase(o, lists);
        print("publications", published);
        std::printf("published: accepted %d, already published %d, refused %d\n",
                    published.accepted, published.already, published.refused);
        sound = sound && published.failed == 0;
        if (!o.answers.empty()) {
            std::ofstream out(o.answers);
            for (const Answer& a : published.answers)
                out << recordName(a.record) << ' ' << a.answer << ' ' << a.source << '\n';
            if (!out) std::fprintf(stderr, "qob-site-load: cannot write %s\n", o.answers.c_str());
        }
    }

    if (o.rankings > 0) {
        const char* const pages[] = {"/qob/sslist.htm", "/qob/sslist.htm?mode=sport",
                                     "/qob/sslist.htm?mode=lim&period=week",
                                     "/qob/sslist.htm?mode=game&period=all"};
        for (auto& list : lists)
            list.clear();
        for (int k = 0; k < o.rankings; ++k)
            lists[static_cast<std::size_t>(k) % clients].push_back({pages[k % 4]});
        print("rankings", runPhase(o, lists));
    }

    if (held) {
        const bench::HeldConnections::Report report = held->finish();
        std::printf(
            "held: %d connections from 127.0.0.1, opened again when closed: %d open at the end, "
            "%ld closed by the site, the longest open %.1f s\n",
            o.hold, report.open, report.closed, report.longest);
    }
    return sound ? 0 : 1;
}
