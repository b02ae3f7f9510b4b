// The website's work for one request, in-process (no HTTP): checking a record, publishing
// it (check, store, rank, answer page) and making the ranking page. The database is a new
// SQLite file, or the PostgreSQL database that QOB_BENCH_DB names (postgresql://...).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChallengeSeeds.h"
#include "CodePage936.h"
#include "Game.h"
#include "Pages.h"
#include "PlayedGame.h"
#include "RecordChecks.h"
#include "RecordEdits.h"
#include "RecordFiles.h"
#include "Site.h"
#include "SiteProcess.h"
#include "SiteTime.h"
#include "StoragePool.h"

namespace {

using namespace qob;
using namespace qob::site;

const DateTime kPlayed{2026, 12, 10, 8, 0, 0};
const TimePoint kNow{std::chrono::seconds{secondsOf(DateTime{2026, 12, 10, 12, 0, 0})}};

const std::string& sportRecord() {
    static const std::string record = [] {
        test::PlayedGame g(kModeSport, kPlayed, 7);
        for (int k = 0; k < 20; ++k) {
            g.play(10);
            g.tick(2);
        }
        return g.save("小明");
    }();
    return record;
}

// The same game saved k seconds later: records that are each stored anew, and each
// verified by the replay of the same log.
std::string variant(int k) {
    const std::string saved = test::fieldsOf(sportRecord())[11];
    const std::int64_t at = secondsOf(*DateTime::parse(saved)) + k;
    return test::edited(sportRecord(),
                        {{11, utcDateTime(TimePoint{std::chrono::seconds{at}}).toText()}});
}

struct Bench {
    Bench() {
        const char* db = std::getenv("QOB_BENCH_DB");
        folder = std::filesystem::temp_directory_path() / "qob-bench-site";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        database = db != nullptr ? db : "sqlite:" + (folder / "scores.db").string();
        pool = std::make_unique<StoragePool>(database, openScoreStorage(database));
        SiteSettings settings;
        settings.publicationsPerMinute = 0;
        settings.clock = [] { return kNow; };
        pages = std::make_unique<Pages>(QOB_BENCH_PAGES);
        site = std::make_unique<Site>(*pages, *pool, settings);
    }
    ~Bench() { std::filesystem::remove_all(folder); }

    HttpResponse get(const std::string& target) {
        HttpRequest request;
        request.method = "GET";
        request.target = target;
        request.clientAddress = "127.0.0.1";
        request.header = [](const char*) { return std::optional<std::string>(); };
        return site->handle(request);
    }

    std::filesystem::path folder;
    std::string database;
    std::unique_ptr<StoragePool> pool;
    std::unique_ptr<Pages> pages;
    std::unique_ptr<Site> site;
};

const std::string kKey = newChallengeKey();

DailyChallenge challengeOf(const std::string& day) {
    return challengeOfDay(kKey, day);
}

// The whole of a daily challenge, 180 rounds, played for the largest groups.
const std::string& challengeRecord() {
    static const std::string record = [] {
        test::PlayedGame g(kModeLim, kPlayed, 7, challengeOf(kPlayed.dayText()));
        g.play(kLimRounds);
        return g.finalRecord();
    }();
    return record;
}

// A record as it arrives: read once, then checked.
RecordVerdict readAndCheck(const std::string& bytes) {
    const PublishedRecord record(bytes);
    return checkScoreRecord(record, kNow, challengeOf);
}

void BM_CheckScoreRecord(benchmark::State& state) {
    const std::string bytes = toCodePage936(sportRecord());
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndCheck(bytes));
}
BENCHMARK(BM_CheckScoreRecord);

// A daily challenge: its seed made from the key, and the game replayed on the site's draws.
void BM_CheckChallengeRecord(benchmark::State& state) {
    const std::string bytes = toCodePage936(challengeRecord());
    const RecordVerdict verdict = readAndCheck(bytes);
    if (!verdict.accepted || verdict.proof != Proof::Replayed)
        state.SkipWithError(("not replayed: " + verdict.reason).c_str());
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndCheck(bytes));
}
BENCHMARK(BM_CheckChallengeRecord)->Unit(benchmark::kMicrosecond);

// The day's seed alone: one HMAC-SHA-256.
void BM_ChallengeSeed(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(challengeOf("2026-12-13"));
}
BENCHMARK(BM_ChallengeSeed);

void BM_Publish(benchmark::State& state) {
    Bench bench;
    std::vector<std::string> targets;
    for (int k = 0; k < 3000; ++k)
        targets.push_back(test::targetOf(uploadAddress("http://x", variant(k))));
    std::size_t next = 0;
    for (auto _ : state) {
        const HttpResponse r = bench.get(targets[next++ % targets.size()]);
        const bool accepted = std::find(r.headers.begin(), r.headers.end(),
                                        std::pair<std::string, std::string>(
                                            "X-Qob-Publication", "accepted")) != r.headers.end();
        if (r.status != 200 || !accepted) state.SkipWithError("not accepted");
    }
}
BENCHMARK(BM_Publish)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PublishAgain(benchmark::State& state) {
    Bench bench;
    const std::string target = test::targetOf(uploadAddress("http://x", sportRecord()));
    bench.get(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.get(target));
}
BENCHMARK(BM_PublishAgain)->Unit(benchmark::kMicrosecond);

// The ranking page over 3000 stored records.
void BM_RankingPage(benchmark::State& state) {
    Bench bench;
    for (int k = 0; k < 3000; ++k)
        bench.get(test::targetOf(uploadAddress("http://x", variant(k))));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.get("/qob/sslist.htm"));
}
BENCHMARK(BM_RankingPage)->Unit(benchmark::kMicrosecond);

}  // namespace
