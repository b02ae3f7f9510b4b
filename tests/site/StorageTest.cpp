// The site's database behind its interface, SQLite or PostgreSQL (TestDatabase):
// ranks, the ranking's order, one record stored once however many publish it at once,
// the publication counts, and the schema's version.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "Schema.h"
#include "ScoreStorage.h"
#include "SiteProcess.h"

namespace qob::site {
namespace {

using test::TestDatabase;

ScoreEntry entry(const std::string& seal, const std::string& mode, std::int32_t total,
                 const std::string& playedAt = "2026-03-04 10:00:00") {
    ScoreEntry e;
    e.seal = seal;
    e.gameMode = mode;
    e.totalScore = total;
    e.moveScore = total;
    e.roundNo = 10;
    e.tilesCleared = 40;
    e.gameId = "1234";
    e.startedAt = "2026-03-04 09:00:00";
    e.playedAt = playedAt;
    e.playerName = "玩家" + seal;
    e.recordText = "QOB|rec|" + seal;
    e.publishedAt = "2026-03-04 12:00:00";
    e.publishedBy = "127.0.0.1";
    return e;
}

class Storage : public ::testing::Test {
  protected:
    TestDatabase database;
    std::unique_ptr<ScoreStorage> storage = openScoreStorage(database.address());
};

TEST_F(Storage, RanksByTotalAndTheEarlierAmongEquals) {
    struct Step {
        const char* seal;
        std::int32_t total;
        std::int64_t rank;  // when published
    };
    const Step steps[] = {{"a", 100, 1}, {"b", 200, 1}, {"c", 200, 2}, {"d", 50, 4}, {"e", 300, 1}};
    for (const Step& s : steps) {
        const Publication p = storage->publish(entry(s.seal, "lim", s.total));
        EXPECT_TRUE(p.stored) << s.seal;
        EXPECT_EQ(p.rank, s.rank) << s.seal;
    }
    storage->publish(entry("other mode", "game", 1000));

    const std::vector<RankedScore> best = storage->best("lim", "", false, 50);
    std::vector<std::string> order;
    for (const RankedScore& r : best) {
        order.push_back(r.playerName);
        EXPECT_EQ(r.rank, static_cast<std::int64_t>(order.size()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"玩家e", "玩家b", "玩家c", "玩家a", "玩家d"}));
    EXPECT_EQ(storage->best("lim", "", false, 2).size(), 2u);

    // Published again, a record keeps its place.
    const Publication again = storage->publish(entry("c", "lim", 200));
    EXPECT_FALSE(again.stored);
    EXPECT_EQ(again.rank, 3);
    EXPECT_EQ(storage->storedCount(), 6);
}

TEST_F(Storage, TheRankingKeepsToItsPeriod) {
    storage->publish(entry("old", "sport", 900, "2026-02-27 23:59:59"));
    storage->publish(entry("new", "sport", 100, "2026-03-02 00:00:00"));
    const std::vector<RankedScore> week = storage->best("sport", "2026-03-02 00:00:00", false, 50);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week[0].playerName, "玩家new");
    EXPECT_EQ(week[0].playedAt, "2026-03-02 00:00:00");
    EXPECT_EQ(week[0].proof, Proof::None);
}

TEST_F(Storage, ADaysChallengeRanksAmongThatDayAlone) {
    const auto challenge = [](const std::string& seal, const std::string& day, std::int32_t total) {
        ScoreEntry e = entry(seal, "lim", total);
        e.challengeDay = day;
        e.proof = Proof::Replayed;
        return e;
    };
    storage->publish(entry("ordinary", "lim", 5000));
    storage->publish(challenge("yesterday", "2026-03-03", 9000));
    EXPECT_EQ(storage->publish(challenge("a", "2026-03-04", 300)).dayRank, 1);
    const Publication b = storage->publish(challenge("b", "2026-03-04", 700));
    EXPECT_EQ(b.challengeDay, "2026-03-04");
    EXPECT_EQ(b.dayRank, 1);
    EXPECT_EQ(b.rank, 3);  // among every 限次模式 record
    EXPECT_EQ(storage->publish(challenge("c", "2026-03-04", 300)).dayRank, 3);

    const std::vector<RankedScore> day = storage->bestOfDay("2026-03-04", 50);
    std::vector<std::string> order;
    for (const RankedScore& r : day) {
        order.push_back(r.playerName);
        EXPECT_EQ(r.proof, Proof::Replayed);
        EXPECT_EQ(r.publishedAt, "2026-03-04 12:00:00");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"玩家b", "玩家a", "玩家c"}));
    EXPECT_TRUE(storage->bestOfDay("2026-03-05", 50).empty());

    // Published again, it keeps its day and its place there; an ordinary record has none.
    const Publication again = storage->publish(challenge("a", "2026-03-04", 300));
    EXPECT_FALSE(again.stored);
    EXPECT_EQ(again.challengeDay, "2026-03-04");
    EXPECT_EQ(again.dayRank, 2);
    EXPECT_EQ(storage->publish(entry("ordinary", "lim", 5000)).challengeDay, "");
}

TEST_F(Storage, TheChallengeKeyIsTheFirstOneSavedWhoeverAsksAtOnce) {
    // Instances starting together on a new database each bring a key of their own.
    constexpr int kInstances = 8;
    std::vector<std::string> keys(kInstances);
    std::vector<std::thread> instances;
    for (int k = 0; k < kInstances; ++k)
        instances.emplace_back([&, k] {
            try {
                keys[k] =
                    openScoreStorage(database.address())->challengeKey("key " + std::to_string(k));
            } catch (const std::exception& e) {
                keys[k] = e.what();
            }
        });
    for (std::thread& t : instances)
        t.join();
    EXPECT_EQ(keys[0].rfind("key ", 0), 0u) << keys[0];
    for (const std::string& key : keys)
        EXPECT_EQ(key, keys[0]);
    EXPECT_EQ(storage->challengeKey("a later key"), keys[0]);
}

TEST_F(Storage, ARecordPublishedAtOnceFromManyConnectionsIsStoredOnce) {
    constexpr int kWriters = 8;
    std::vector<Publication> answers(kWriters);
    std::vector<std::string> errors(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            try {
                auto own = openScoreStorage(database.address());
                for (int k = 0; k < 20; ++k)
                    answers[w] = own->publish(entry("seal " + std::to_string(k), "game", k));
            } catch (const std::exception& e) {
                errors[w] = e.what();
            }
        });
    for (std::thread& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(errors[w], "") << w;
        EXPECT_EQ(answers[w].id, answers[0].id) << w;
    }
    EXPECT_EQ(storage->storedCount(), 20);
}

TEST_F(Storage, CountsPublicationsPerClientAndMinute) {
    EXPECT_EQ(storage->countPublication("198.51.100.7", 1000), 1);
    EXPECT_EQ(storage->countPublication("198.51.100.7", 1000), 2);
    EXPECT_EQ(storage->countPublication("203.0.113.5", 1000), 1);
    // Another connection counts into the same rows.
    EXPECT_EQ(openScoreStorage(database.address())->countPublication("198.51.100.7", 1000), 3);
    EXPECT_EQ(storage->countPublication("198.51.100.7", 1001), 1);
}

// Runs SQL on the test's database behind the site's back.
void runSql(const TestDatabase& database, const std::string& sql) {
    if (database.isPostgresql()) {
        pqxx::connection c(database.address());
        pqxx::nontransaction(c).exec(sql);
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.address().substr(7).c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
}

TEST(StorageSchema, RecordsVerifiedBeforeTheChallengeAreMarkedAsRulesChecked) {
    TestDatabase database;
    // A database as the first version of the site left it, with a record whose log was
    // replayed and one without a log.
    const SqlDialect dialect =
        database.isPostgresql() ? SqlDialect::Postgresql : SqlDialect::Sqlite;
    const std::string row =
        "INSERT INTO scores (seal, game_mode, total_score, move_score, bonus_score, level_no, "
        "round_no, tiles_cleared, game_id, started_at, played_at, player_name, verified, "
        "record_text, published_at, published_by) VALUES ('{SEAL}', 'lim', {TOTAL}, {TOTAL}, 0, "
        "0, 10, 40, '1', '2026-03-04 09:00:00', '2026-03-04 10:00:00', '{SEAL}', {VERIFIED}, "
        "'QOB|rec', '2026-03-04 12:00:00', '127.0.0.1')";
    const auto rowOf = [&row](const std::string& seal, int total, int verified) {
        std::string sql = row;
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{SEAL}", seal},
                                          {"{TOTAL}", std::to_string(total)},
                                          {"{VERIFIED}", std::to_string(verified)}})
            for (std::size_t at; (at = sql.find(mark)) != std::string::npos;)
                sql.replace(at, mark.size(), value);
        return sql;
    };
    runSql(database, std::string(kCreateVersionTable) + ";" + schemaSteps(dialect)[0] +
                         "INSERT INTO qob_schema (version) VALUES (1);" +
                         rowOf("replayed", 900, 1) + ";" + rowOf("no log", 800, 0));

    const std::unique_ptr<ScoreStorage> storage = openScoreStorage(database.address());
    EXPECT_EQ(storage->schemaVersion(), 2);
    const std::vector<RankedScore> best = storage->best("lim", "", false, 50);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].playerName, "replayed");
    EXPECT_EQ(best[0].proof, Proof::RulesChecked);
    EXPECT_EQ(best[1].proof, Proof::None);
    EXPECT_EQ(storage->best("lim", "", true, 50).size(), 1u);
}

TEST_F(Storage, TheSchemaIsMadeOnceAndANewerOneIsLeftAlone) {
    EXPECT_EQ(storage->schemaVersion(), 2);
    storage->publish(entry("kept", "game", 5));
    storage.reset();
    storage = openScoreStorage(database.address());
    EXPECT_EQ(storage->schemaVersion(), 2);
    EXPECT_EQ(storage->storedCount(), 1);

    // A database that a newer program has brought further.
    runSql(database, "INSERT INTO qob_schema (version) VALUES (99)");
    try {
        openScoreStorage(database.address());
        ADD_FAILURE() << "a newer schema was taken";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qob::site
