/*
 * Keeps the scores in one SQLite connection behind the ScoreStorage interface. Each SQL text is
 * prepared once into a Statement cached in statements_, bound afresh on every use and reset by
 * done() or run() afterwards so it holds no open read. Every write runs inside a WriteTransaction,
 * which takes the write lock at its start, rolls back unless committed and reports how long it
 * held the lock. The constructor opens the file, sets the busy timeout, write-ahead logging and
 * foreign keys, then brings the schema up to date before any other call.
 */
#include "SqliteStorage.h"

#include <chrono>
#include <variant>

#include "Schema.h"
#include "ScoreBands.h"

namespace qob::site {

namespace {

// How long a writer waits for another one (another thread or another instance).
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

// A prepared statement, reset and unbound after each use.
class SqliteStorage::Statement {
  public:
    using Value = std::variant<std::int64_t, std::string>;

    // Persistent preparation marks the statement as long-lived, since the cache keeps it for the
    // connection's life.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            throw StorageError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }

    // Binds $1, $2, ... in order.
    Statement& bind(std::initializer_list<Value> values) {
        return bind(std::vector<Value>(values));
    }
    // Resetting and clearing first lets a statement left partway through its rows be reused with
    // no values from its last use.
    Statement& bind(const std::vector<Value>& values) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        int k = 1;
        for (const Value& value : values) {
            const std::string name = "$" + std::to_string(k++);
            const int at = sqlite3_bind_parameter_index(stmt_, name.c_str());
            // A value whose $k does not appear in the SQL is skipped, so one value list can serve
            // statements that use only some of it.
            if (at == 0) continue;
            int rc;
            if (const auto* n = std::get_if<std::int64_t>(&value))
                rc = sqlite3_bind_int64(stmt_, at, *n);
            else {
                const std::string& s = std::get<std::string>(value);
                // SQLITE_TRANSIENT makes SQLite copy the text, so the value may be a temporary.
                rc = sqlite3_bind_text(stmt_, at, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
            }
            check(rc);
        }
        return *this;
    }

    // The next row; false when there is none.
    bool step() {
        // SQLITE_ROW and SQLITE_DONE are the only outcomes that do not throw. check() resets the
        // statement before throwing.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        check(rc);
        return false;
    }
    // Steps through and discards any rows, for statements run only for their effect.
    void run() {
        while (step()) {
        }
        sqlite3_reset(stmt_);
    }
    void done() { sqlite3_reset(stmt_); }

    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    // SQLITE_ROW and SQLITE_DONE are the only outcomes that do not throw. check() resets the
    // statement before throwing.
    std::string text(int column) const {
        // A NULL column comes back as an empty string. The byte count keeps any embedded zero
        // bytes.
        const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return s != nullptr
                   ? std::string(s, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                   : std::string();
    }

  private:
    void check(int rc) const {
        // The connection's message is read before the reset. The reset leaves the statement ready
        // for its next bind after the throw.
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_reset(stmt_);
            throw StorageError("SQLite: " + message);
        }
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

namespace {

void runSql(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec allocates its message with SQLite's allocator, so it is freed with
    // sqlite3_free. When it gives none, the connection's message is used.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StorageError("SQLite: " + text);
    }
}

// A transaction that takes the write lock at once, rolled back unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(sqlite3* db) : db_(db) {
        // BEGIN IMMEDIATE takes the write lock now rather than at the first write, waiting up to
        // the busy timeout for another writer.
        runSql(db_, "BEGIN IMMEDIATE");
        // From here the database's one write lock is held.
        begun_ = std::chrono::steady_clock::now();
    }
    ~WriteTransaction() {
        if (!done_) {
            // Errors are swallowed because a destructor that throws during unwinding would end the
            // program.
            try {
                runSql(db_, "ROLLBACK");
            } catch (const StorageError&) {
            }
        }
    }
    void commit() {
        // done_ is set only after COMMIT succeeds, so a failed commit is still rolled back by the
        // destructor.
        runSql(db_, "COMMIT");
        done_ = true;
        noteWrite(std::chrono::steady_clock::now() - begun_);
    }

  private:
    sqlite3* db_;
    bool done_ = false;
    std::chrono::steady_clock::time_point begun_;
};

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // Opening creates the file when it is missing. Even on failure SQLite usually hands back a
    // handle carrying the message, and it has to be closed. A null handle means memory ran out.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open the SQLite database " + path + ": " + message);
    }
    // The destructor does not run for a constructor that throws, so the connection is closed here
    // before rethrowing.
    try {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA foreign_keys = ON");
        migrate();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStorage::~SqliteStorage() {
    // The statements are finalized before the connection is closed, since SQLite will not close a
    // connection that still has unfinalized statements.
    statements_.clear();
    sqlite3_close(db_);
}

SqliteStorage::Statement& SqliteStorage::statement(const char* sql) {
    // The cache is keyed by the pointer, not the text. The same constant always finds its
    // statement, but an equal text at another address is prepared again.
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
    return *found->second;
}

void SqliteStorage::exec(const std::string& sql) {
    runSql(db_, sql);
}

void SqliteStorage::migrate() {
    // The whole schema update is one transaction, so a failed step leaves the earlier version in
    // place. Version 0 stands for no version row.
    WriteTransaction transaction(db_);
    // The version table may not exist yet, so its statements are prepared afresh here.
    updateSchema(
        SqlDialect::Sqlite, [this](const std::string& sql) { exec(sql); },
        [this] {
            Statement select(db_, kSelectVersion);
            select.bind({});
            return select.step() ? static_cast<int>(select.integer(0)) : 0;
        },
        [this](int version) {
            Statement insert(db_, kInsertVersion);
            insert.bind({std::int64_t{version}}).run();
        });
    transaction.commit();
}

int SqliteStorage::schemaVersion() {
    Statement& select = statement(kSelectVersion);
    const int version = select.bind({}).step() ? static_cast<int>(select.integer(0)) : 0;
    select.done();
    return version;
}

std::int64_t SqliteStorage::countPublication(const std::string& client, std::int64_t minute) {
    // forgotten_ starts at -1, so the first call clears. After that the clearing runs once each
    // time a new minute is seen, with the minute before it as the bound. The count read afterwards
    // is the row's first column, or 0 when there is no row.
    WriteTransaction transaction(db_);
    if (minute != forgotten_) {
        statement(kForgetPublications).bind({minute - 1}).run();
        forgotten_ = minute;
    }
    Statement& count = statement(kCountPublication);
    count.bind({client, minute});
    const std::int64_t n = count.step() ? count.integer(0) : 0;
    count.done();
    transaction.commit();
    return n;
}

bool SqliteStorage::insert(const ScoreEntry& e, std::int64_t& id) {
    // kInsertScore returns the new row's id when it stores. No row means a record with the same
    // seal is already there, and nothing else is written.
    Statement& insert = statement(kInsertScore);
    insert.bind({e.seal, e.gameMode, std::int64_t{e.totalScore}, std::int64_t{e.moveScore},
                 std::int64_t{e.bonusScore}, std::int64_t{e.levelNo}, std::int64_t{e.roundNo},
                 std::int64_t{e.tilesCleared}, e.gameId, e.startedAt, e.playedAt, e.playerName,
                 static_cast<std::int64_t>(e.proof), e.publishedAt, e.publishedBy, e.challengeDay});
    const bool stored = insert.step();
    if (stored) id = insert.integer(0);
    insert.done();
    if (!stored) return false;
    // The record's text and the band counters for the mode and, on a challenge day, for that day's
    // scope all run in the caller's transaction. A failure anywhere undoes them together.
    statement(kInsertText).bind({id, e.recordText}).run();
    const std::int64_t band = scoreBand(e.totalScore);
    statement(kCountInBand).bind({e.gameMode, band}).run();
    if (!e.challengeDay.empty())
        statement(kCountInBand).bind({dayScope(e.challengeDay), band}).run();
    return true;
}

Publication SqliteStorage::store(const ScoreEntry& e) {
    WriteTransaction transaction(db_);
    Publication p;
    p.gameMode = e.gameMode;
    p.totalScore = e.totalScore;
    p.challengeDay = e.challengeDay;
    p.stored = insert(e, p.id);
    // For a duplicate, the stored record's id, mode, score and day replace the new entry's, so the
    // caller sees what the database holds.
    if (!p.stored) {
        Statement& find = statement(kFindScore);
        if (!find.bind({e.seal}).step()) throw StorageError("a stored record went missing");
        p.id = find.integer(0);
        p.gameMode = find.text(1);
        p.totalScore = static_cast<std::int32_t>(find.integer(2));
        p.challengeDay = find.text(3);
        find.done();
    }
    transaction.commit();
    return p;
}

void SqliteStorage::storeMany(const std::vector<ScoreEntry>& entries) {
    // One transaction for the whole batch. Duplicates are skipped without error, and any thrown
    // error rolls back every entry.
    WriteTransaction transaction(db_);
    std::int64_t id = 0;
    for (const ScoreEntry& e : entries)
        insert(e, id);
    transaction.commit();
}

ScoreStorage::BandCounts SqliteStorage::bandCounts(const std::string& scope, int band) {
    Statement& select = statement(kBandCounts);
    BandCounts counts;
    // Without a row the counts stay as BandCounts' default construction leaves them.
    if (select.bind({scope, std::int64_t{band}}).step())
        counts = BandCounts{select.integer(0), select.integer(1), select.integer(2)};
    select.done();
    return counts;
}

std::int64_t SqliteStorage::betterInBand(const std::string& gameMode, const std::string& day,
                                         std::int32_t top, std::int32_t total, std::int64_t id) {
    // The first value is the day when one is given, else the game mode, matching the statement
    // chosen.
    Statement& count = statement(day.empty() ? kBetterInModeBand : kBetterInDayBand);
    count.bind({day.empty() ? gameMode : day, std::int64_t{top}, std::int64_t{total}, id,
                kBandCountLimit});
    const std::int64_t better = count.step() ? count.integer(0) : 0;
    count.done();
    return better;
}

std::vector<RankedScore> SqliteStorage::best(const std::string& gameMode,
                                             const std::vector<std::string>& days,
                                             bool replayedOnly, int limit) {
    if (days.empty()) {
        Statement& select = statement(replayedOnly ? kBestReplayed : kBest);
        return rankedRows(select.bind({gameMode, std::int64_t{limit}}));
    }
    // The days statement has a fixed number of day slots. A shorter list is padded with empty
    // strings, so three days fill three slots and the rest get "". replayedOnly travels as the
    // integer 1 or 0.
    if (days.size() > static_cast<std::size_t>(kRankingDays))
        throw StorageError("a ranking of more days than a week's");
    std::vector<Statement::Value> values = {gameMode, std::int64_t{limit},
                                            std::int64_t{replayedOnly ? 1 : 0}};
    for (int k = 0; k < kRankingDays; ++k)
        values.emplace_back(k < static_cast<int>(days.size()) ? days[k] : std::string());
    return rankedRows(statement(bestInDaysSql()).bind(values));
}

std::vector<RankedScore> SqliteStorage::bestOfDay(const std::string& day, int limit) {
    return rankedRows(statement(kBestOfDay).bind({day, std::int64_t{limit}}));
}

std::vector<RankedScore> SqliteStorage::rankedRows(Statement& select) {
    std::vector<RankedScore> rows;
    while (select.step()) {
        RankedScore r;
        // The rank is the row's 1-based position in the statement's order, so equal scores still
        // get distinct ranks.
        r.rank = static_cast<std::int64_t>(rows.size()) + 1;
        r.playerName = select.text(0);
        r.totalScore = static_cast<std::int32_t>(select.integer(1));
        r.levelNo = static_cast<std::int32_t>(select.integer(2));
        r.roundNo = static_cast<std::int32_t>(select.integer(3));
        r.tilesCleared = static_cast<std::int32_t>(select.integer(4));
        r.playedAt = select.text(5);
        r.proof = static_cast<Proof>(select.integer(6));
        r.publishedAt = select.text(7);
        rows.push_back(std::move(r));
    }
    select.done();
    return rows;
}

std::string SqliteStorage::challengeKey(const std::string& fresh) {
    // Saving and reading back happen in one transaction. The key returned is whatever the row
    // holds after the save, which the caller uses instead of fresh.
    WriteTransaction transaction(db_);
    statement(kSaveKey).bind({std::string(kChallengeKeyName), fresh}).run();
    Statement& find = statement(kFindKey);
    if (!find.bind({std::string(kChallengeKeyName)}).step())
        throw StorageError("the challenge key went missing");
    std::string key = find.text(0);
    find.done();
    transaction.commit();
    return key;
}

std::int64_t SqliteStorage::storedCount() {
    Statement& count = statement(kCountScores);
    const std::int64_t n = count.bind({}).step() ? count.integer(0) : 0;
    count.done();
    return n;
}

}  // namespace qob::site
