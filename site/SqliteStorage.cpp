#include "SqliteStorage.h"

#include <variant>

#include "Schema.h"

namespace qob::site {

namespace {

// How long a writer waits for another one (another thread or another instance).
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

// A prepared statement, reset and unbound after each use.
class SqliteStorage::Statement {
  public:
    using Value = std::variant<std::int64_t, std::string>;

    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            throw StorageError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }

    // Binds $1, $2, ... in order.
    Statement& bind(std::initializer_list<Value> values) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        int k = 1;
        for (const Value& value : values) {
            const std::string name = "$" + std::to_string(k++);
            const int at = sqlite3_bind_parameter_index(stmt_, name.c_str());
            if (at == 0) continue;
            int rc;
            if (const auto* n = std::get_if<std::int64_t>(&value))
                rc = sqlite3_bind_int64(stmt_, at, *n);
            else {
                const std::string& s = std::get<std::string>(value);
                rc = sqlite3_bind_text(stmt_, at, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
            }
            check(rc);
        }
        return *this;
    }

    // The next row; false when there is none.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        check(rc);
        return false;
    }
    void run() {
        while (step()) {
        }
        sqlite3_reset(stmt_);
    }
    void done() { sqlite3_reset(stmt_); }

    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const {
        const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return s != nullptr
                   ? std::string(s, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                   : std::string();
    }

  private:
    void check(int rc) const {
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
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StorageError("SQLite: " + text);
    }
}

// A transaction that takes the write lock at once, rolled back unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(sqlite3* db) : db_(db) { runSql(db_, "BEGIN IMMEDIATE"); }
    ~WriteTransaction() {
        if (!done_) {
            try {
                runSql(db_, "ROLLBACK");
            } catch (const StorageError&) {
            }
        }
    }
    void commit() {
        runSql(db_, "COMMIT");
        done_ = true;
    }

  private:
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open the SQLite database " + path + ": " + message);
    }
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
    statements_.clear();
    sqlite3_close(db_);
}

SqliteStorage::Statement& SqliteStorage::statement(const char* sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
    return *found->second;
}

void SqliteStorage::exec(const std::string& sql) {
    runSql(db_, sql);
}

void SqliteStorage::migrate() {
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

Publication SqliteStorage::publish(const ScoreEntry& e) {
    WriteTransaction transaction(db_);
    Publication p;
    Statement& insert = statement(kInsertScore);
    insert.bind({e.seal, e.gameMode, std::int64_t{e.totalScore}, std::int64_t{e.moveScore},
                 std::int64_t{e.bonusScore}, std::int64_t{e.levelNo}, std::int64_t{e.roundNo},
                 std::int64_t{e.tilesCleared}, e.gameId, e.startedAt, e.playedAt, e.playerName,
                 static_cast<std::int64_t>(e.proof), e.recordText, e.publishedAt, e.publishedBy,
                 e.challengeDay});
    std::int64_t total = e.totalScore;
    p.gameMode = e.gameMode;
    p.challengeDay = e.challengeDay;
    if (insert.step()) {
        p.stored = true;
        p.id = insert.integer(0);
        insert.done();
    } else {
        insert.done();
        Statement& find = statement(kFindScore);
        if (!find.bind({e.seal}).step()) throw StorageError("a stored record went missing");
        p.id = find.integer(0);
        p.gameMode = find.text(1);
        total = find.integer(2);
        p.challengeDay = find.text(3);
        find.done();
    }
    const auto rankAmong = [&](const char* sql, const std::string& among) {
        Statement& rank = statement(sql);
        rank.bind({among, total, p.id});
        const std::int64_t better = rank.step() ? rank.integer(0) : 0;
        rank.done();
        return better + 1;
    };
    p.rank = rankAmong(kRankOf, p.gameMode);
    if (!p.challengeDay.empty()) p.dayRank = rankAmong(kRankOfDay, p.challengeDay);
    transaction.commit();
    return p;
}

std::vector<RankedScore> SqliteStorage::best(const std::string& gameMode,
                                             const std::string& playedSince, bool replayedOnly,
                                             int limit) {
    Statement& select = statement(playedSince.empty() ? kBest : kBestSince);
    const std::int64_t proof = replayedOnly ? 1 : 0;
    if (playedSince.empty())
        select.bind({gameMode, proof, std::int64_t{limit}});
    else
        select.bind({gameMode, proof, playedSince, std::int64_t{limit}});
    return rankedRows(select);
}

std::vector<RankedScore> SqliteStorage::bestOfDay(const std::string& day, int limit) {
    Statement& select = statement(kBestOfDay);
    select.bind({day, std::int64_t{limit}});
    return rankedRows(select);
}

std::vector<RankedScore> SqliteStorage::rankedRows(Statement& select) {
    std::vector<RankedScore> rows;
    while (select.step()) {
        RankedScore r;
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
