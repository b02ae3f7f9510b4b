#pragma once
// The site's schema and statements, one text for SQLite and PostgreSQL. Parameters are
// written $1, $2, ... in both. The one word the two spell differently, the type of an
// identity column, stands as {ID} in the schema steps.

#include <functional>
#include <string>
#include <vector>

#include "ScoreStorage.h"

namespace qob::site {

enum class SqlDialect { Sqlite, Postgresql };

// The steps from an empty database on; step k brings the schema to version k + 1.
std::vector<std::string> schemaSteps(SqlDialect dialect);

// Brings the schema up to date inside a transaction the caller holds (and has locked
// against other instances): `exec` runs a script, `version` reads the version the
// database holds, `record` writes a new one. Throws StorageError for a database made by a
// newer program.
void updateSchema(SqlDialect dialect, const std::function<void(const std::string&)>& exec,
                  const std::function<int()>& version, const std::function<void(int)>& record);

// Made before anything else, in the same transaction as the steps.
inline constexpr const char* kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS qob_schema (version INTEGER NOT NULL)";
inline constexpr const char* kSelectVersion = "SELECT COALESCE(MAX(version), 0) FROM qob_schema";
inline constexpr const char* kInsertVersion = "INSERT INTO qob_schema (version) VALUES ($1)";

// One row a client: its latest minute and how many publications it made in it.
inline constexpr const char* kCountPublication =
    "INSERT INTO publish_counts (client, minute, count) VALUES ($1, $2, 1) "
    "ON CONFLICT (client) DO UPDATE SET count = CASE WHEN publish_counts.minute = "
    "excluded.minute THEN publish_counts.count + 1 ELSE 1 END, minute = excluded.minute "
    "RETURNING count";
inline constexpr const char* kForgetPublications = "DELETE FROM publish_counts WHERE minute < $1";

// An empty challenge day is stored as NULL: the record is no challenge.
inline constexpr const char* kInsertScore =
    "INSERT INTO scores (seal, game_mode, total_score, move_score, bonus_score, level_no, "
    "round_no, tiles_cleared, game_id, started_at, played_at, player_name, proof, "
    "published_at, published_by, challenge_day, played_day, played_week) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, "
    "NULLIF($16, ''), substr($11, 1, 10), $17) "
    "ON CONFLICT (seal) DO NOTHING RETURNING id";
// The text of the record just stored, in the same transaction.
inline constexpr const char* kInsertText =
    "INSERT INTO record_texts (id, record_text) VALUES ($1, $2)";
inline constexpr const char* kFindScore =
    "SELECT id, game_mode, total_score, COALESCE(challenge_day, '') FROM scores WHERE seal = $1";

// One more record of a scope in a band, in the transaction that stores it.
inline constexpr const char* kCountInBand =
    "INSERT INTO score_bands (scope, band, count) VALUES ($1, $2, 1) "
    "ON CONFLICT (scope, band) DO UPDATE SET count = score_bands.count + 1";
// The records of a scope in the bands above band $2, in band $2, and in all: a hundred rows
// at most.
inline constexpr const char* kBandCounts =
    "SELECT COALESCE(SUM(CASE WHEN band > $2 THEN count ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN band = $2 THEN count ELSE 0 END), 0), COALESCE(SUM(count), 0) "
    "FROM score_bands WHERE scope = $1";
// The records of a mode, or of a day's challenge, better than (score $3, id $4) within its
// band (scores up to $2), counted along the ranking's index up to $5. The range from $3 to $2
// is spelt out, so that the index is read between the two and nowhere else.
inline constexpr const char* kBetterInModeBand =
    "SELECT COUNT(*) FROM (SELECT 1 FROM scores WHERE game_mode = $1 AND total_score <= $2 "
    "AND total_score >= $3 AND (total_score > $3 OR id < $4) LIMIT $5) AS better";
inline constexpr const char* kBetterInDayBand =
    "SELECT COUNT(*) FROM (SELECT 1 FROM scores WHERE challenge_day = $1 AND total_score <= $2 "
    "AND total_score >= $3 AND (total_score > $3 OR id < $4) LIMIT $5) AS better";

// The columns of a ranked row, in the order RankedScore is read from.
#define QOB_RANKED_COLUMNS                                                            \
    "player_name, total_score, level_no, round_no, tiles_cleared, played_at, proof, " \
    "published_at, id"

// Every ranking reads its rows in the order shown, along an index, and stops at its limit:
// all time along the rank index; the replayed records along the index by mark (one range
// for each mark); a period along the index by day and mark (a range for each day and mark,
// see kBestInDays).
inline constexpr const char* kBest = "SELECT " QOB_RANKED_COLUMNS
                                     " FROM scores WHERE game_mode = $1 "
                                     "ORDER BY total_score DESC, id LIMIT $2";
inline constexpr const char* kBestReplayed =
    "SELECT " QOB_RANKED_COLUMNS
    " FROM scores WHERE id IN (SELECT id FROM (SELECT * FROM (SELECT total_score, id FROM scores "
    "WHERE game_mode = $1 AND proof = 2 ORDER BY total_score DESC, id LIMIT $2) AS replayed "
    "UNION ALL SELECT * FROM (SELECT total_score, id FROM scores WHERE game_mode = $1 AND proof = "
    "1 ORDER BY total_score DESC, id LIMIT $2) AS checked) AS marks ORDER BY total_score DESC, id "
    "LIMIT $2) ORDER BY total_score DESC, id";
// A day's challenge, along the challenge index.
inline constexpr const char* kBestOfDay = "SELECT " QOB_RANKED_COLUMNS
                                          " FROM scores WHERE challenge_day = $1 "
                                          "ORDER BY total_score DESC, id LIMIT $2";

// The best $2 of mode $1 with a mark of at least $3 played on the days (or in the weeks)
// $4 .. $(3 + kSpanNames); an empty name stands for none.
const char* bestInSpanSql(RankingSpan::Kind kind);

// The site's keys: the first instance to save one makes it everyone's.
inline constexpr const char* kChallengeKeyName = "challenge";
inline constexpr const char* kSaveKey =
    "INSERT INTO site_keys (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING";
inline constexpr const char* kFindKey = "SELECT value FROM site_keys WHERE name = $1";
inline constexpr const char* kCountScores = "SELECT COUNT(*) FROM scores";

}  // namespace qob::site
