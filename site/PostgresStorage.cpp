/*
 * Keeps the site's scores in PostgreSQL through libpqxx, over one connection opened by the
 * constructor. Construction brings the schema up to date under an advisory lock and prepares the
 * named statements. Later calls each run prepared statements, inside a pqxx::work when they write
 * and a nontransaction when they only read. Calls are wrapped in guarded, so the library's
 * failures reach callers as StorageError. Storing inserts the record, its text and its band counts
 * in one transaction, and the rankings number rows in the order the statements return them.
 */
#include "PostgresStorage.h"

#include <chrono>
#include <pqxx/pqxx>

#include "Schema.h"
#include "ScoreBands.h"

namespace qob::site {

namespace {

// Taken by every instance that brings the schema up to date, for the length of its
// transaction.
constexpr long kSchemaLock = 8600;

// Runs `work` and turns the library's errors into StorageError.
template <class Work>
auto guarded(Work&& work) -> decltype(work()) {
    // broken_connection is caught first because libpqxx derives it from pqxx::failure; in the
    // reverse order a lost connection would be reported as a plain failure. Other exceptions,
    // including StorageError thrown by `work`, pass through unchanged.
    try {
        return work();
    } catch (const pqxx::broken_connection& e) {
        throw StorageError(std::string("PostgreSQL connection lost: ") + e.what());
    } catch (const pqxx::failure& e) {
        throw StorageError(std::string("PostgreSQL: ") + e.what());
    }
}

// Name and SQL of each statement prepared on the connection; the names are the ones the
// exec_prepared calls below use.
const char* const kStatements[][2] = {
    {"select_version", kSelectVersion},
    {"count_publication", kCountPublication},
    {"forget_publications", kForgetPublications},
    {"insert_score", kInsertScore},
    {"find_score", kFindScore},
    {"insert_text", kInsertText},
    {"count_in_band", kCountInBand},
    {"band_counts", kBandCounts},
    {"better_in_mode_band", kBetterInModeBand},
    {"better_in_day_band", kBetterInDayBand},
    {"best", kBest},
    {"best_replayed", kBestReplayed},
    {"best_of_day", kBestOfDay},
    {"save_key", kSaveKey},
    {"find_key", kFindKey},
    {"count_scores", kCountScores},
};

}  // namespace

struct PostgresStorage::Connection {
    explicit Connection(const std::string& address) : db(address) {}
    pqxx::connection db;
};

PostgresStorage::PostgresStorage(const std::string& connection) {
    // The connection opens, the schema is updated, and then statements are prepared against the
    // updated tables. A failure in any step throws StorageError, and the object is never built.
    guarded([&] {
        connection_ = std::make_unique<Connection>(connection);
        migrate();
        prepareStatements();
        return 0;
    });
}

PostgresStorage::~PostgresStorage() = default;

void PostgresStorage::migrate() {
    pqxx::work w(connection_->db);
    // The advisory lock is held until this transaction ends. Instances starting together therefore
    // update the schema one after another, and each reads the version the previous one committed.
    w.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLock);
    // All three callbacks act on `w`, so the schema statements, the version read and the version
    // insert commit together. If any of them throws, `w` is destroyed uncommitted and the whole
    // update rolls back.
    updateSchema(
        SqlDialect::Postgresql, [&](const std::string& sql) { w.exec(sql); },
        [&] { return w.exec(kSelectVersion)[0][0].as<int>(); },
        [&](int version) { w.exec_params(kInsertVersion, version); });
    w.commit();
}

void PostgresStorage::prepareStatements() {
    // Every statement reads along the index its values pick, whatever they are: one plan
    // made once serves (the period rankings' thirty branches would otherwise be planned
    // anew at each of the first uses).
    pqxx::nontransaction(connection_->db).exec("SET plan_cache_mode = force_generic_plan");
    // Prepared on the connection itself, after the session setting, so the names serve every later
    // transaction on it. best_in_days comes from bestInDaysSql rather than from the table.
    for (const auto& [name, sql] : kStatements)
        connection_->db.prepare(name, sql);
    connection_->db.prepare("best_in_days", bestInDaysSql());
}

int PostgresStorage::schemaVersion() {
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        return w.exec_prepared("select_version")[0][0].as<int>();
    });
}

std::int64_t PostgresStorage::countPublication(const std::string& client, std::int64_t minute) {
    // Old counts are cleared at most once per minute value. With forgotten_ at 100, calls at
    // minute 100 skip the clearing, and the first call at 101 passes 100 to forget_publications. A
    // clearing that fails with an SQL error leaves forgotten_ unchanged.
    if (minute != forgotten_) {
        // On its own, so that it holds no lock the count below waits for; a clearing that
        // fails is done by the next one.
        try {
            pqxx::nontransaction w(connection_->db);
            w.exec_prepared("forget_publications", minute - 1);
            forgotten_ = minute;
        } catch (const pqxx::sql_error&) {
        }
    }
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        // The count runs in its own nontransaction, separate from the clearing above.
        return w.exec_prepared("count_publication", client, minute)[0][0].as<std::int64_t>();
    });
}

namespace {

// Inserts the entry with its bands counted; false when a record with its seal is there
// already (stored before, or by a transaction that committed while this one waited).
bool insert(pqxx::work& w, const ScoreEntry& e, std::int64_t& id) {
    // The parameters follow the statement's placeholder order. proof is stored as its integer
    // value, which rankedRows casts back.
    const pqxx::result inserted = w.exec_prepared(
        "insert_score", e.seal, e.gameMode, e.totalScore, e.moveScore, e.bonusScore, e.levelNo,
        e.roundNo, e.tilesCleared, e.gameId, e.startedAt, e.playedAt, e.playerName,
        static_cast<int>(e.proof), e.publishedAt, e.publishedBy, e.challengeDay);
    // No row back means the seal conflicted and nothing was written, so the text and the band
    // counts are left alone.
    if (inserted.empty()) return false;
    id = inserted[0][0].as<std::int64_t>();
    w.exec_prepared("insert_text", id, e.recordText);
    // The record counts toward its score band once in its mode's scope and, for a challenge, once
    // more in its day's scope. All of this runs in the caller's transaction, so the record, its
    // text and its counts commit together.
    const int band = scoreBand(e.totalScore);
    w.exec_prepared("count_in_band", e.gameMode, band);
    if (!e.challengeDay.empty()) w.exec_prepared("count_in_band", dayScope(e.challengeDay), band);
    return true;
}

}  // namespace

Publication PostgresStorage::store(const ScoreEntry& e) {
    return guarded([&] {
        const auto begun = std::chrono::steady_clock::now();
        pqxx::work w(connection_->db);
        Publication p;
        p.gameMode = e.gameMode;
        p.totalScore = e.totalScore;
        p.challengeDay = e.challengeDay;
        // When the seal is already stored, the publication reports the stored record's id, mode,
        // score and day instead of the new entry's.
        p.stored = insert(w, e, p.id);
        if (!p.stored) {
            const pqxx::result found = w.exec_prepared("find_score", e.seal);
            // This StorageError is not a pqxx::failure, so guarded lets it through unchanged, and
            // the transaction is dropped uncommitted.
            if (found.empty()) throw StorageError("a stored record went missing");
            p.id = found[0][0].as<std::int64_t>();
            p.gameMode = found[0][1].as<std::string>();
            p.totalScore = found[0][2].as<std::int32_t>();
            p.challengeDay = found[0][3].as<std::string>();
        }
        w.commit();
        // The write time runs from before the transaction opened to after the commit, and it is
        // noted only when the commit succeeds.
        noteWrite(std::chrono::steady_clock::now() - begun);
        return p;
    });
}

void PostgresStorage::storeMany(const std::vector<ScoreEntry>& entries) {
    guarded([&] {
        const auto begun = std::chrono::steady_clock::now();
        pqxx::work w(connection_->db);
        std::int64_t id = 0;
        // All entries share one transaction. Seal conflicts are skipped without a word, and any
        // other failure rolls back the whole batch. `id` is overwritten on each insert and is not
        // read.
        for (const ScoreEntry& e : entries)
            insert(w, e, id);
        w.commit();
        noteWrite(std::chrono::steady_clock::now() - begun);
        return 0;
    });
}

ScoreStorage::BandCounts PostgresStorage::bandCounts(const std::string& scope, int band) {
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        // exec_prepared1 expects exactly one row; its three columns fill BandCounts in order.
        const pqxx::row row = w.exec_prepared1("band_counts", scope, band);
        return BandCounts{row[0].as<std::int64_t>(), row[1].as<std::int64_t>(),
                          row[2].as<std::int64_t>()};
    });
}

std::int64_t PostgresStorage::betterInBand(const std::string& gameMode, const std::string& day,
                                           std::int32_t top, std::int32_t total, std::int64_t id) {
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        // With no day, the mode's band is searched; with a day, the day's, and the day takes the
        // mode's place as the first parameter. kBandCountLimit goes along as the last parameter.
        return w
            .exec_prepared1(day.empty() ? "better_in_mode_band" : "better_in_day_band",
                            day.empty() ? gameMode : day, top, total, id, kBandCountLimit)[0]
            .as<std::int64_t>();
    });
}

namespace {

std::vector<RankedScore> rankedRows(const pqxx::result& found) {
    std::vector<RankedScore> rows;
    for (const pqxx::row& row : found) {
        RankedScore r;
        // Rank is the row's position plus one, so the statement's order sets the ranking, and
        // equal scores still get consecutive ranks.
        r.rank = static_cast<std::int64_t>(rows.size()) + 1;
        r.playerName = row[0].as<std::string>();
        r.totalScore = row[1].as<std::int32_t>();
        r.levelNo = row[2].as<std::int32_t>();
        r.roundNo = row[3].as<std::int32_t>();
        r.tilesCleared = row[4].as<std::int32_t>();
        r.playedAt = row[5].as<std::string>();
        r.proof = static_cast<Proof>(row[6].as<int>());
        r.publishedAt = row[7].as<std::string>();
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace

std::vector<RankedScore> PostgresStorage::best(const std::string& gameMode,
                                               const std::vector<std::string>& days,
                                               bool replayedOnly, int limit) {
    // Checked before any query, because best_in_days takes exactly kRankingDays day parameters;
    // this StorageError is thrown outside guarded.
    if (days.size() > static_cast<std::size_t>(kRankingDays))
        throw StorageError("a ranking of more days than a week's");
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        // No days means all time; here the replayed-only filter is chosen by statement, and for
        // best_in_days it is passed as 1 or 0.
        if (days.empty())
            return rankedRows(
                w.exec_prepared(replayedOnly ? "best_replayed" : "best", gameMode, limit));
        std::vector<std::string> all = days;
        all.resize(kRankingDays);  // the days beyond the asked ones: none
        // resize fills the slots after the asked days with empty strings; for example, two days
        // asked leave eight empty. The assertion stops the build if kRankingDays no longer matches
        // the ten day parameters passed below.
        static_assert(kRankingDays == 10);
        return rankedRows(w.exec_prepared("best_in_days", gameMode, limit, replayedOnly ? 1 : 0,
                                          all[0], all[1], all[2], all[3], all[4], all[5], all[6],
                                          all[7], all[8], all[9]));
    });
}

std::vector<RankedScore> PostgresStorage::bestOfDay(const std::string& day, int limit) {
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        return rankedRows(w.exec_prepared("best_of_day", day, limit));
    });
}

std::string PostgresStorage::challengeKey(const std::string& fresh) {
    return guarded([&] {
        pqxx::work w(connection_->db);
        // Saving and reading back run in one transaction. The key returned is the one read back,
        // so the caller gets what the table holds rather than assuming `fresh` was kept.
        w.exec_prepared("save_key", kChallengeKeyName, fresh);
        const pqxx::result found = w.exec_prepared("find_key", kChallengeKeyName);
        if (found.empty()) throw StorageError("the challenge key went missing");
        std::string key = found[0][0].as<std::string>();
        w.commit();
        return key;
    });
}

std::int64_t PostgresStorage::storedCount() {
    return guarded([&] {
        pqxx::nontransaction w(connection_->db);
        return w.exec_prepared("count_scores")[0][0].as<std::int64_t>();
    });
}

}  // namespace qob::site
