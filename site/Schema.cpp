#include "Schema.h"

#include "ScoreBands.h"
#include "ScoreStorage.h"

namespace qob::site {

namespace {

// Version 1. The record text is kept whole, so that what a later version learns to read
// in it (the game's log) can be read from the records stored before. `verified` marks a
// record whose game was replayed to the same result.
const char* const kVersion1[] = {
    "CREATE TABLE scores ("
    " id {ID} PRIMARY KEY,"
    " seal TEXT NOT NULL UNIQUE,"
    " game_mode TEXT NOT NULL,"
    " total_score INTEGER NOT NULL,"
    " move_score INTEGER NOT NULL,"
    " bonus_score INTEGER NOT NULL,"
    " level_no INTEGER NOT NULL,"
    " round_no INTEGER NOT NULL,"
    " tiles_cleared INTEGER NOT NULL,"
    " game_id TEXT NOT NULL,"
    " started_at TEXT NOT NULL,"
    " played_at TEXT NOT NULL,"
    " player_name TEXT NOT NULL,"
    " verified INTEGER NOT NULL DEFAULT 0,"
    " record_text TEXT NOT NULL,"
    " published_at TEXT NOT NULL,"
    " published_by TEXT NOT NULL)",
    "CREATE INDEX scores_by_rank ON scores (game_mode, total_score DESC, id)",
    "CREATE INDEX scores_by_day ON scores (game_mode, played_at)",
    "CREATE TABLE publish_counts ("
    " client TEXT PRIMARY KEY,"
    " minute BIGINT NOT NULL,"
    " count INTEGER NOT NULL)",
};

// Version 2: the daily challenge, and marks that say what the site proved. `proof` takes
// the place of `verified`: a record whose log the site replayed on the outcomes that the
// player's game reported is 规则核对 (1), one whose every draw the site made itself, a
// daily challenge, 复盘验证 (2). Every record verified before was of the first kind.
// `challenge_day` names the day of a challenge, NULL for any other record; its index
// holds the challenges alone, in the order of a day's ranking. `site_keys` keeps the key
// that the days' seeds are made with, the same for every instance on the database.
const char* const kVersion2[] = {
    "ALTER TABLE scores ADD COLUMN proof INTEGER NOT NULL DEFAULT 0",
    "UPDATE scores SET proof = CASE WHEN verified <> 0 THEN 1 ELSE 0 END",
    "ALTER TABLE scores DROP COLUMN verified",
    "ALTER TABLE scores ADD COLUMN challenge_day TEXT",
    "CREATE INDEX scores_by_challenge ON scores (challenge_day, total_score DESC, id) "
    "WHERE challenge_day IS NOT NULL",
    "CREATE TABLE site_keys ("
    " name TEXT PRIMARY KEY,"
    " value TEXT NOT NULL)",
};

// Version 3: costs that do not grow with the table. `played_day` (the day of played_at)
// and the index by mode, day, mark and score hold a day's records in the order a ranking
// shows them, so that today's and this week's rankings read a few rows of each day; the
// index by mode, mark and score does the same for the ranking of the replayed records.
// score_bands counts the records of each scope in each score band (ScoreBands.h), so that
// a record's place needs no count of the records above it. The counts of the records
// stored before are made here, once. The record texts (2 to 8 KB each) move to a table of
// their own, which only grows at its end: a row of scores is a few hundred bytes again, and
// a ranking reads no text to reach the columns after it.
const char* const kVersion3[] = {
    "CREATE TABLE record_texts ("
    " id BIGINT PRIMARY KEY,"
    " record_text TEXT NOT NULL)",
    "INSERT INTO record_texts (id, record_text) SELECT id, record_text FROM scores",
    "ALTER TABLE scores DROP COLUMN record_text",
    "ALTER TABLE scores ADD COLUMN played_day TEXT NOT NULL DEFAULT ''",
    "UPDATE scores SET played_day = substr(played_at, 1, 10)",
    "DROP INDEX scores_by_day",
    "CREATE INDEX scores_by_day ON scores (game_mode, played_day, proof, total_score DESC, id)",
    "CREATE INDEX scores_by_proof ON scores (game_mode, proof, total_score DESC, id)",
    "CREATE TABLE score_bands ("
    " scope TEXT NOT NULL,"
    " band INTEGER NOT NULL,"
    " count BIGINT NOT NULL,"
    " PRIMARY KEY (scope, band))",
    "INSERT INTO score_bands (scope, band, count) SELECT game_mode, {BAND}, COUNT(*) FROM "
    "scores GROUP BY game_mode, {BAND}",
    "INSERT INTO score_bands (scope, band, count) SELECT 'day ' || challenge_day, {BAND}, "
    "COUNT(*) FROM scores WHERE challenge_day IS NOT NULL GROUP BY challenge_day, {BAND}",
};

void replaceAll(std::string& text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
}

template <std::size_t N>
std::string step(const char* const (&statements)[N], const std::string& id) {
    std::string step;
    for (const char* statement : statements) {
        std::string s = statement;
        replaceAll(s, "{ID}", id);
        replaceAll(s, "{BAND}", kScoreBandSql);
        step += s;
        step += ";\n";
    }
    return step;
}

}  // namespace

const char* bestInDaysSql() {
    // The branches read the index alone (it holds every column they use); only the rows
    // shown are read from the table.
    static const std::string sql = [] {
        std::string union_;
        for (int day = 0; day < kRankingDays; ++day)
            for (int proof = 0; proof <= 2; ++proof) {
                if (!union_.empty()) union_ += " UNION ALL ";
                union_ +=
                    "SELECT * FROM (SELECT total_score, id FROM scores WHERE game_mode = $1 "
                    "AND played_day = $" +
                    std::to_string(4 + day) + " AND proof = " + std::to_string(proof) +
                    " AND $3 <= " + std::to_string(proof) +
                    " ORDER BY total_score DESC, id LIMIT $2) AS b" +
                    std::to_string(day * 3 + proof);
            }
        return "SELECT " QOB_RANKED_COLUMNS " FROM scores WHERE id IN (SELECT id FROM (" + union_ +
               ") AS days ORDER BY total_score DESC, id LIMIT $2) ORDER BY total_score DESC, id";
    }();
    return sql.c_str();
}

std::vector<std::string> schemaSteps(SqlDialect dialect) {
    const std::string id =
        dialect == SqlDialect::Sqlite ? "INTEGER" : "BIGINT GENERATED BY DEFAULT AS IDENTITY";
    return {step(kVersion1, id), step(kVersion2, id), step(kVersion3, id)};
}

void updateSchema(SqlDialect dialect, const std::function<void(const std::string&)>& exec,
                  const std::function<int()>& version, const std::function<void(int)>& record) {
    exec(kCreateVersionTable);
    const std::vector<std::string> steps = schemaSteps(dialect);
    const int held = version();
    if (held > static_cast<int>(steps.size()))
        throw StorageError("the database has schema version " + std::to_string(held) +
                           ", newer than this program's " + std::to_string(steps.size()));
    for (int v = held; v < static_cast<int>(steps.size()); ++v) {
        exec(steps[v]);
        record(v + 1);
    }
}

}  // namespace qob::site
