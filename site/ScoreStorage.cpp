/*
 * Holds the part of ScoreStorage shared by both databases. publish writes through the backend's
 * store, then reads the record's place in its mode and, for a challenge record, its place in that
 * day's challenge, both from band counts. openScoreStorage picks SQLite or PostgreSQL by the
 * address prefix. A process-wide atomic keeps the longest write that any connection has reported.
 */
#include "ScoreStorage.h"

#include <atomic>

#include "PostgresStorage.h"
#include "SqliteStorage.h"

namespace qob::site {

namespace {

std::atomic<std::int64_t> longestWriteMicroseconds{0};

}  // namespace

std::chrono::microseconds longestWrite() {
    return std::chrono::microseconds(longestWriteMicroseconds.load());
}

void noteWrite(std::chrono::steady_clock::duration length) {
    const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
    std::int64_t longest = longestWriteMicroseconds.load();
    // When compare_exchange_weak fails it reloads longest, so the loop ends once us is stored or
    // another thread has stored a length at least as long.
    while (us > longest && !longestWriteMicroseconds.compare_exchange_weak(longest, us)) {
    }
}

Publication ScoreStorage::publish(const ScoreEntry& entry) {
    Publication p = store(entry);
    // The mode's scope is the mode's own name, with no day. The day's scope counts that day's
    // challenge with an empty mode, so betterInBand ranks it by day alone.
    p.placing = placing(p.gameMode, p.gameMode, "", p);
    if (!p.challengeDay.empty())
        p.dayPlacing = placing(dayScope(p.challengeDay), "", p.challengeDay, p);
    return p;
}

Placing ScoreStorage::placing(const std::string& scope, const std::string& gameMode,
                              const std::string& day, const Publication& p) {
    const int band = scoreBand(p.totalScore);
    const BandCounts counts = bandCounts(scope, band);
    const std::int64_t better = betterInBand(gameMode, day, bandTop(band), p.totalScore, p.id);
    return placingOf(counts.above, counts.inBand, counts.total, better);
}

std::unique_ptr<ScoreStorage> openScoreStorage(const std::string& database) {
    const auto startsWith = [&](const char* prefix) { return database.rfind(prefix, 0) == 0; };
    if (startsWith("sqlite:")) {
        // 7 is the length of "sqlite:", so only the path remains.
        const std::string path = database.substr(7);
        if (path.empty()) throw StorageError("sqlite: needs a file path");
        return std::make_unique<SqliteStorage>(path);
    }
    if (startsWith("postgresql://") || startsWith("postgres://"))
        return std::make_unique<PostgresStorage>(database);
    throw StorageError("unknown kind of database: give sqlite:PATH or postgresql://...");
}

}  // namespace qob::site
