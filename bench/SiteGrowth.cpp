// qob-site-growth: the website's database grown to a size, and the costs that could grow
// with it measured one request at a time.
//
//   qob-site-growth fill DATABASE COUNT [--now 'YYYY-MM-DD HH:MM:SS'] [--days N]
//       stores COUNT scores through the site's own storage code (ScoreStorage::storeMany):
//       record texts of the sizes the game writes (whole games of every mode), scores of
//       each mode's usual spread, played over the N days (365) before --now (default: the
//       clock), nearly all replayed, a few daily challenges.
//   qob-site-growth probe PORT [--requests N]
//       times N requests of each kind, one after another, against the site at
//       127.0.0.1:PORT: this week's ranking of every mode, the ranking of the replayed
//       records, today's ranking of one mode, and the publication of a new record; prints
//       "probe KIND p50 p99" in milliseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "PlayedGame.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"
#include "SampleGame.h"
#include "ScoreStorage.h"
#include "SiteProcess.h"
#include "SiteTime.h"

namespace {

using namespace qob;
using namespace qob::site;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 20000;

// Record texts as the game writes them, for each mode: whole games, and for 过关模式 also
// thirty levels, saved by the record procedure (from about 1.7 KB to about 8 KB).
std::vector<std::vector<std::string>> recordTexts() {
    std::vector<std::vector<GameState>> games(3);
    const std::pair<int, test::GameKind> kinds[] = {{0, test::GameKind::GameToItsEnd},
                                                    {1, test::GameKind::SportClock},
                                                    {2, test::GameKind::LimWhole}};
    for (const auto& [mode, kind] : kinds)
        if (const auto g = test::playGameOf(kind)) games[mode].push_back(g->recorded());
    test::SampleGame sport(test::GameKind::SportRunning, 1);
    sport.player.play([&sport] { return sport.game.state.levelNo >= 30; });
    games[1].push_back(sport.game.state);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qob-site-growth-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::vector<std::string>> texts(3);
    for (int mode = 0; mode < 3; ++mode)
        for (GameState& state : games[mode]) {
            test::FakeWindow window;
            window.folder = folder.string();
            window.clock = DateTime{2026, 6, 1, 12, 0, 0};
            RecordFiles files(state, window, "");
            window.inputs.push_back("玩家");
            window.files.push_back((folder / "r.rec").string());
            files.RecFileSave();
            texts[mode].push_back(readRecordFile((folder / "r.rec").string()).text);
        }
    std::filesystem::remove_all(folder);
    return texts;
}

int fill(const std::string& database, long count, const DateTime& now, int days) {
    const std::vector<std::vector<std::string>> texts = recordTexts();
    if (std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.empty(); })) {
        std::cerr << "qob-site-growth: no game to take record texts from\n";
        return 1;
    }
    const std::unique_ptr<ScoreStorage> storage = openScoreStorage(database);
    std::mt19937_64 random(20261213);
    const char* const modes[] = {"game", "sport", "lim"};
    // The usual totals of each mode, spread as players' are: a log-normal spread.
    const double medians[] = {2000, 20000, 9000};
    const std::int64_t nowSeconds = secondsOf(now);
    const auto started = Clock::now();
    std::vector<ScoreEntry> batch;
    for (long k = 0; k < count; ++k) {
        const int m = static_cast<int>(random() % 3);
        ScoreEntry e;
        char seal[40];
        std::snprintf(seal, sizeof seal, "%032lX", static_cast<unsigned long>(k) * 2654435761UL);
        e.seal = std::string(seal) + std::to_string(k);
        e.gameMode = modes[m];
        std::lognormal_distribution<double> spread(std::log(medians[m]), 0.8);
        e.totalScore = static_cast<std::int32_t>(std::min(spread(random), 2.0e9));
        e.moveScore = e.totalScore;
        e.levelNo = m == 1 ? 1 + static_cast<int>(random() % 12) : 0;
        e.roundNo = 20 + static_cast<int>(random() % 160);
        e.tilesCleared = e.roundNo * 5;
        e.gameId = std::to_string(1 + random() % 999999);
        const std::int64_t played =
            nowSeconds - static_cast<std::int64_t>(random() % (std::int64_t{days} * 86400));
        e.playedAt = sortableText(utcDateTime(TimePoint{std::chrono::seconds{played}}));
        e.startedAt = sortableText(utcDateTime(TimePoint{std::chrono::seconds{played - 600}}));
        e.playerName = "玩家" + std::to_string(random() % 100000);
        const unsigned kind = static_cast<unsigned>(random() % 100);
        e.proof = kind < 5 ? Proof::None : Proof::RulesChecked;
        if (m == 2 && kind >= 95) {
            e.proof = Proof::Replayed;
            e.challengeDay = e.playedAt.substr(0, 10);
        }
        e.recordText = texts[m][random() % texts[m].size()];
        e.publishedAt = e.playedAt;
        e.publishedBy = "198.51.100." + std::to_string(random() % 250);
        batch.push_back(std::move(e));
        if (static_cast<long>(batch.size()) == kBatch || k + 1 == count) {
            storage->storeMany(batch);
            batch.clear();
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("filled %ld scores in %.1f s (%.0f a second), %lld stored\n", count, seconds,
                static_cast<double>(count) / seconds,
                static_cast<long long>(storage->storedCount()));
    return 0;
}

double percentile(std::vector<double> ms, double p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

int probe(std::uint16_t port, int requests) {
    // New records to publish, each a game of its own saved by the game's record procedure.
    // Started at a moment of this run's own, so that no earlier probe published them.
    const std::time_t now = std::time(nullptr);
    const DateTime start{2026,
                         1,
                         2,
                         static_cast<int>(now / 3600 % 24),
                         static_cast<int>(now / 60 % 60),
                         static_cast<int>(now % 60)};
    std::vector<std::string> records;
    for (int k = 0; k < requests; ++k) {
        test::PlayedGame g(kModeLim, start, static_cast<std::uint64_t>(1000 + k));
        g.play(30);
        records.push_back(g.save("探针" + std::to_string(k)));
    }
    struct Kind {
        const char* name;
        std::function<std::string(int)> target;
    };
    const Kind kinds[] = {
        {"week-all-modes", [](int) { return std::string("/qob/sslist.htm?period=week"); }},
        {"replayed-only", [](int) { return std::string("/qob/sslist.htm?verified=1"); }},
        {"today-one-mode",
         [](int) { return std::string("/qob/sslist.htm?mode=lim&period=today"); }},
        {"publication",
         [&records](int k) { return test::targetOf(uploadAddress("", records[k])); }},
    };
    int failed = 0;
    for (const Kind& kind : kinds) {
        std::vector<double> ms;
        for (int k = 0; k < requests; ++k) {
            const auto started = Clock::now();
            const test::HttpReply reply = test::httpRequest(port, kind.target(k));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            const std::string published = reply.header("x-qob-publication");
            if (reply.status != 200 ||
                (std::string(kind.name) == "publication" && published != "accepted"))
                ++failed;
        }
        std::printf("probe %s %.2f %.2f\n", kind.name, percentile(ms, 0.5), percentile(ms, 0.99));
    }
    if (failed > 0) std::printf("probe failed %d\n", failed);
    return failed == 0 ? 0 : 1;
}

DateTime localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 3 && args[0] == "fill") {
            DateTime now = localNow();
            int days = 365;
            for (std::size_t k = 3; k + 1 < args.size(); k += 2) {
                if (args[k] == "--now") {
                    const auto parsed = parseSortable(args[k + 1]);
                    if (!parsed) throw std::invalid_argument("--now takes 'YYYY-MM-DD HH:MM:SS'");
                    now = *parsed;
                } else if (args[k] == "--days") {
                    days = std::stoi(args[k + 1]);
                    if (days < 1) throw std::invalid_argument("--days takes a number of days");
                } else {
                    throw std::invalid_argument("unknown option " + args[k]);
                }
            }
            return fill(args[1], std::stol(args[2]), now, days);
        }
        if (args.size() >= 2 && args[0] == "probe") {
            const int requests =
                args.size() == 4 && args[2] == "--requests" ? std::stoi(args[3]) : 200;
            return probe(static_cast<std::uint16_t>(std::stoi(args[1])), requests);
        }
    } catch (const std::exception& e) {
        std::cerr << "qob-site-growth: " << e.what() << "\n";
        return 1;
    }
    std::cerr
        << "usage: qob-site-growth fill DATABASE COUNT [--now 'YYYY-MM-DD HH:MM:SS'] [--days N]\n"
           "       qob-site-growth probe PORT [--requests N]\n";
    return 2;
}
