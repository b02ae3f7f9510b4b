#pragma once
// The site's database: the published score records and the count of publications per
// client address and minute. One interface, two databases behind it (SQLite and
// PostgreSQL), one schema for both (Schema.h). An instance is one connection: use it
// from one thread at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Proof.h"
#include "ScoreBands.h"

namespace qob::site {

// The database cannot be reached or refused a statement.
class StorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A score record as the database keeps it.
struct ScoreEntry {
    std::string seal;  // the four digests: what makes two publications one record
    std::string gameMode;
    std::int32_t totalScore = 0;
    std::int32_t moveScore = 0;
    std::int32_t bonusScore = 0;
    std::int32_t levelNo = 0;
    std::int32_t roundNo = 0;
    std::int32_t tilesCleared = 0;
    std::string gameId;
    std::string startedAt;  // the player's local time, "YYYY-MM-DD HH:MM:SS"
    std::string playedAt;   // when the record was saved, the same form
    std::string playerName;
    Proof proof = Proof::None;
    std::string challengeDay;  // "YYYY-MM-DD" for a daily challenge, else empty
    std::string recordText;    // whole, as received
    std::string publishedAt;   // the site's clock, UTC, "YYYY-MM-DD HH:MM:SS"
    std::string publishedBy;   // the client's address
};

struct Publication {
    bool stored = false;  // false: the record was there already
    std::int64_t id = 0;
    std::string gameMode;
    std::int32_t totalScore = 0;  // the stored record's
    Placing placing;              // in its mode, over all time
    std::string challengeDay;     // the record's, when it is a daily challenge
    Placing dayPlacing;           // then: in that day's challenge
};

struct RankedScore {
    std::int64_t rank = 0;
    std::string playerName;
    std::int32_t totalScore = 0;
    std::int32_t levelNo = 0;
    std::int32_t roundNo = 0;
    std::int32_t tilesCleared = 0;
    std::string playedAt;
    Proof proof = Proof::None;
    std::string publishedAt;  // UTC, "YYYY-MM-DD HH:MM:SS"
};

class ScoreStorage {
  public:
    virtual ~ScoreStorage() = default;

    // Counts one publication from `client` in `minute` (minutes since 1970, UTC) and
    // returns how many there were in that minute, this one included. Forgets earlier
    // minutes.
    virtual std::int64_t countPublication(const std::string& client, std::int64_t minute) = 0;
    // Stores the entry unless a record with its seal is there already; either way tells
    // where that record ranks. The write holds the entry and the counts of its bands
    // alone; the place is read after it (ScoreBands.h).
    Publication publish(const ScoreEntry& entry);
    // Stores entries that are not there yet, in one transaction: for loading many records
    // at once (a benchmark's database, a new database from an old one's records).
    virtual void storeMany(const std::vector<ScoreEntry>& entries) = 0;
    // The best `limit` of a mode played on one of `days` ("YYYY-MM-DD", the day of
    // playedAt, at most kRankingDays; none: all time), by total score, the earlier
    // publication first among equals; with `replayedOnly`, of the records whose log was
    // replayed (规则核对 or 复盘验证) alone. Reads about as many rows as it gives.
    virtual std::vector<RankedScore> best(const std::string& gameMode,
                                          const std::vector<std::string>& days, bool replayedOnly,
                                          int limit) = 0;
    // The best `limit` of the daily challenge of `day` ("YYYY-MM-DD"), in the same order.
    virtual std::vector<RankedScore> bestOfDay(const std::string& day, int limit) = 0;
    // The key the daily challenge's seeds are made with: the one the database holds, or
    // `fresh` when it holds none yet (then saved, unless another instance saved one first).
    virtual std::string challengeKey(const std::string& fresh) = 0;
    virtual std::int64_t storedCount() = 0;
    // The schema version the database holds.
    virtual int schemaVersion() = 0;

  protected:
    // The write of a publication: the entry stored with its bands counted, or the record
    // with its seal found; its id, mode, total and day set in the answer.
    virtual Publication store(const ScoreEntry& entry) = 0;
    struct BandCounts {
        std::int64_t above = 0;
        std::int64_t inBand = 0;
        std::int64_t total = 0;
    };
    virtual BandCounts bandCounts(const std::string& scope, int band) = 0;
    // The records of the mode (or, with a day, of that day's challenge) better than the
    // record `id` with `total` and no higher than `top`, up to kBandCountLimit.
    virtual std::int64_t betterInBand(const std::string& gameMode, const std::string& day,
                                      std::int32_t top, std::int32_t total, std::int64_t id) = 0;

  private:
    Placing placing(const std::string& scope, const std::string& gameMode, const std::string& day,
                    const Publication& p);
};

// The longest write transaction any connection of this process has held, for the
// operator (qob-site prints it when it stops) and the benchmarks.
std::chrono::microseconds longestWrite();
// Called by the storages with the length of each write transaction.
void noteWrite(std::chrono::steady_clock::duration length);

// Opens "sqlite:PATH" or "postgresql://..." (also "postgres://...") and brings the
// schema up to date. Throws StorageError.
std::unique_ptr<ScoreStorage> openScoreStorage(const std::string& database);

}  // namespace qob::site
