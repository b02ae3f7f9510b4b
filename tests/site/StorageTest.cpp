// The site's database behind its interface, SQLite or PostgreSQL (TestDatabase):
// ranks, the ranking's order, one record stored once however many publish it at once,
// the publication counts, and the schema's version.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <pqxx/pqxx>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Schema.h"
#include "ScoreStorage.h"
#include "SiteProcess.h"

namespace qob::site {
namespace {

using test::TestDatabase;

// A complete entry derived from its seal: the name is "玩家" followed by the seal, the move score
// equals the total, and a test may override any field.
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

// Members are built in declaration order, so the database exists before storage opens on it.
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
    // Ties go to the earlier record: "c" equals "b" at 200 and is placed 2. "d" at 50 has a, b and
    // c above it, so it is placed 4.
    const Step steps[] = {{"a", 100, 1}, {"b", 200, 1}, {"c", 200, 2}, {"d", 50, 4}, {"e", 300, 1}};
    for (const Step& s : steps) {
        const Publication p = storage->publish(entry(s.seal, "lim", s.total));
        EXPECT_TRUE(p.stored) << s.seal;
        EXPECT_EQ(p.placing.rank, s.rank) << s.seal;
    }
    // A record in another mode does not enter the lim ranking.
    storage->publish(entry("other mode", "game", 1000));

    // Arguments: the mode, the days (none means all time), whether to keep only records with a
    // proof, and the row limit.
    const std::vector<RankedScore> best = storage->best("lim", {}, false, 50);
    std::vector<std::string> order;
    for (const RankedScore& r : best) {
        order.push_back(r.playerName);
        // Each row's rank equals its position in the list.
        EXPECT_EQ(r.rank, static_cast<std::int64_t>(order.size()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"玩家e", "玩家b", "玩家c", "玩家a", "玩家d"}));
    EXPECT_EQ(storage->best("lim", {}, false, 2).size(), 2u);

    // Published again, a record keeps its place.
    const Publication again = storage->publish(entry("c", "lim", 200));
    EXPECT_FALSE(again.stored);
    // The repeat reports its place now, with e and b above it, not the place it had when first
    // published.
    EXPECT_EQ(again.placing.rank, 3);
    // Five lim records and one game record.
    EXPECT_EQ(storage->storedCount(), 6);
}

TEST_F(Storage, TheRankingKeepsToItsPeriod) {
    storage->publish(entry("old", "sport", 900, "2026-02-27 23:59:59"));
    storage->publish(entry("new", "sport", 100, "2026-03-02 00:00:00"));
    const std::vector<RankedScore> week =
        storage->best("sport", {"2026-03-02", "2026-03-03"}, false, 50);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week[0].playerName, "玩家new");
    EXPECT_EQ(week[0].playedAt, "2026-03-02 00:00:00");
    // An entry stored without a proof reads back as Proof::None.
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
    // Only records of the same challenge day are counted; the ordinary record and yesterday's
    // higher one are not.
    EXPECT_EQ(storage->publish(challenge("a", "2026-03-04", 300)).dayPlacing.rank, 1);
    const Publication b = storage->publish(challenge("b", "2026-03-04", 700));
    EXPECT_EQ(b.challengeDay, "2026-03-04");
    EXPECT_EQ(b.dayPlacing.rank, 1);
    // The overall lim placing counts the ordinary 5000 and yesterday's 9000 above b's 700.
    EXPECT_EQ(b.placing.rank, 3);  // among every 限次模式 record
    // c ties a at 300 and comes later, so it is placed after both b and a.
    EXPECT_EQ(storage->publish(challenge("c", "2026-03-04", 300)).dayPlacing.rank, 3);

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
    // a now has b above it, so its day rank is 2, not the 1 it had when first published.
    EXPECT_EQ(again.dayPlacing.rank, 2);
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
                // An exception is stored as the key text, so a failure shows up as a mismatch with
                // the other keys.
                keys[k] = e.what();
            }
        });
    for (std::thread& t : instances)
        t.join();
    // The winning key is one of the candidates.
    EXPECT_EQ(keys[0].rfind("key ", 0), 0u) << keys[0];
    for (const std::string& key : keys)
        EXPECT_EQ(key, keys[0]);
    // Once a key is saved, later candidates are ignored.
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
        // Each answer comes from seal 19, so every writer must get back the same row id.
        EXPECT_EQ(answers[w].id, answers[0].id) << w;
    }
    EXPECT_EQ(storage->storedCount(), 20);
}

TEST_F(Storage, CountsPublicationsPerClientAndMinute) {
    // The count is per address and per minute number, including the call itself.
    EXPECT_EQ(storage->countPublication("198.51.100.7", 1000), 1);
    EXPECT_EQ(storage->countPublication("198.51.100.7", 1000), 2);
    EXPECT_EQ(storage->countPublication("203.0.113.5", 1000), 1);
    // Another connection counts into the same rows.
    EXPECT_EQ(openScoreStorage(database.address())->countPublication("198.51.100.7", 1000), 3);
    // A new minute starts a fresh count.
    EXPECT_EQ(storage->countPublication("198.51.100.7", 1001), 1);
}

// A few thousand records of every mode, mark, day and challenge, with many equal scores:
// each place and each ranking the storage gives is what a plain count and sort of the
// same records give.
TEST_F(Storage, PlacesAndRankingsAreThoseOfAPlainCount) {
    // A fixed seed makes the data the same on every run.
    std::mt19937 random(17);
    const std::vector<std::string> modes = {"game", "sport", "lim"};
    const std::vector<std::string> days = {"2026-03-01", "2026-03-02", "2026-03-03",
                                           "2026-03-04", "2026-03-05", "2026-03-06"};
    std::vector<ScoreEntry> stored;  // in the order of their ids
    for (int k = 0; k < 3000; ++k) {
        const std::string mode = modes[random() % 3];
        // Dense in a few bands, so that ties and whole bands of equals occur.
        ScoreEntry e =
            entry("s" + std::to_string(k), mode,
                  static_cast<std::int32_t>(random() % 3 == 0 ? random() % 40 : random() % 30000),
                  days[random() % days.size()] + " 10:00:00");
        e.proof = static_cast<Proof>(random() % 3);
        // A quarter of the lim records become challenges of one of the first two days.
        if (mode == "lim" && random() % 4 == 0) e.challengeDay = days[random() % 2];
        stored.push_back(e);
    }
    storage->storeMany(stored);
    // The game's mode holds a band denser than a place counts: those far down it get a share.
    std::vector<ScoreEntry> dense;
    // Scores repeat in 1000 to 1899 (k % 900), all in the game mode, more than kBandCountLimit of
    // them.
    for (int k = 0; k < kBandCountLimit + 500; ++k)
        dense.push_back(
            entry("d" + std::to_string(k), "game", 1000 + k % 900, "2026-03-02 10:00:00"));
    storage->storeMany(dense);
    stored.insert(stored.end(), dense.begin(), dense.end());

    const auto better = [&](const ScoreEntry& a, std::size_t ia, const ScoreEntry& b,
                            std::size_t ib) {
        // Higher total first; among equal totals, the one earlier in `stored`, which follows id
        // order.
        return a.totalScore > b.totalScore || (a.totalScore == b.totalScore && ia < ib);
    };
    // Places of new records, against counts of the records before them.
    int shares = 0;
    for (int k = 0; k < 60; ++k) {
        const std::string mode = modes[k % 3];
        // Every tenth new record scores 1000 + k; k = 0 and k = 30 are game records and land
        // inside the dense band.
        ScoreEntry e = entry("p" + std::to_string(k), mode,
                             static_cast<std::int32_t>(k % 10 == 0 ? 1000 + k : random() % 30000));
        // k is even here, so days[k % 2] is always days[0].
        if (mode == "lim" && k % 2 == 0) e.challengeDay = days[k % 2];
        const Publication p = storage->publish(e);
        stored.push_back(e);
        std::int64_t above = 0, dayAbove = 0, inScope = 0;
        // The last element is the entry just published, so it is left out of its own count.
        for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
            const ScoreEntry& other = stored[i];
            if (other.gameMode == mode) {
                ++inScope;
                if (better(other, i, e, stored.size() - 1)) ++above;
            }
            if (!e.challengeDay.empty() && other.challengeDay == e.challengeDay &&
                better(other, i, e, stored.size() - 1))
                ++dayAbove;
        }
        if (p.placing.rank > 0) {
            EXPECT_EQ(p.placing.rank, above + 1) << e.seal;
        } else {
            ++shares;
            // A share that never puts it higher than it is.
            EXPECT_GE(p.placing.topPercent * (inScope + 1), 100 * (above + 1)) << e.seal;
            EXPECT_LE(p.placing.topPercent, 100);
        }
        if (!e.challengeDay.empty()) EXPECT_EQ(p.dayPlacing.rank, dayAbove + 1) << e.seal;
    }
    // Guards that the share branch actually ran at least once.
    EXPECT_GT(shares, 0) << "no place far down a dense band";

    // Rankings of all time, of some days, of the replayed records, of a day's challenge.
    const auto expected = [&](const std::function<bool(const ScoreEntry&)>& keep) {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (keep(stored[i])) order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return better(stored[a], a, stored[b], b); });
        std::vector<std::string> names;
        for (std::size_t k = 0; k < order.size() && k < 50; ++k)
            names.push_back(stored[order[k]].playerName);
        return names;
    };
    const auto names = [](const std::vector<RankedScore>& rows) {
        std::vector<std::string> out;
        for (const RankedScore& r : rows)
            out.push_back(r.playerName);
        return out;
    };
    // The five days after days[0].
    const std::vector<std::string> week(days.begin() + 1, days.end());
    for (const std::string& mode : modes)
        for (const bool replayed : {false, true}) {
            SCOPED_TRACE(mode + (replayed ? " replayed" : ""));
            const auto proofOk = [replayed](const ScoreEntry& e) {
                // "Replayed" keeps any record whose proof is not None.
                return !replayed || e.proof != Proof::None;
            };
            EXPECT_EQ(
                names(storage->best(mode, {}, replayed, 50)),
                expected([&](const ScoreEntry& e) { return e.gameMode == mode && proofOk(e); }));
            EXPECT_EQ(names(storage->best(mode, week, replayed, 50)),
                      expected([&](const ScoreEntry& e) {
                          return e.gameMode == mode && proofOk(e) &&
                                 std::find(week.begin(), week.end(), e.playedAt.substr(0, 10)) !=
                                     week.end();
                      }));
            EXPECT_EQ(names(storage->best(mode, {days[3]}, replayed, 50)),
                      expected([&](const ScoreEntry& e) {
                          return e.gameMode == mode && proofOk(e) &&
                                 e.playedAt.substr(0, 10) == days[3];
                      }));
        }
    EXPECT_EQ(names(storage->bestOfDay(days[0], 50)),
              expected([&](const ScoreEntry& e) { return e.challengeDay == days[0]; }));
}

// Runs SQL on the test's database behind the site's back.
void runSql(const TestDatabase& database, const std::string& sql) {
    if (database.isPostgresql()) {
        pqxx::connection c(database.address());
        // A nontransaction runs the SQL as sent, without wrapping it in a transaction.
        pqxx::nontransaction(c).exec(sql);
    } else {
        sqlite3* db = nullptr;
        // The first seven characters of the SQLite address are dropped to give the file path
        // sqlite3_open takes.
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
    // A row in the version-1 layout, with the old `verified` column that the migration must turn
    // into a proof.
    const std::string row =
        "INSERT INTO scores (seal, game_mode, total_score, move_score, bonus_score, level_no, "
        "round_no, tiles_cleared, game_id, started_at, played_at, player_name, verified, "
        "record_text, published_at, published_by) VALUES ('{SEAL}', 'lim', {TOTAL}, {TOTAL}, 0, "
        "0, 10, 40, '1', '2026-03-04 09:00:00', '2026-03-04 10:00:00', '{SEAL}', {VERIFIED}, "
        "'QOB|rec', '2026-03-04 12:00:00', '127.0.0.1')";
    const auto rowOf = [&row](const std::string& seal, int total, int verified) {
        std::string sql = row;
        // Every occurrence of each placeholder is replaced, so {SEAL} and {TOTAL} fill both their
        // places.
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{SEAL}", seal},
                                          {"{TOTAL}", std::to_string(total)},
                                          {"{VERIFIED}", std::to_string(verified)}})
            for (std::size_t at; (at = sql.find(mark)) != std::string::npos;)
                sql.replace(at, mark.size(), value);
        return sql;
    };
    // Builds a version-1 database by hand: the version table, the first schema step, version 1,
    // and the two rows.
    runSql(database, std::string(kCreateVersionTable) + ";" + schemaSteps(dialect)[0] +
                         "INSERT INTO qob_schema (version) VALUES (1);" +
                         rowOf("replayed", 900, 1) + ";" + rowOf("no log", 800, 0));

    const std::unique_ptr<ScoreStorage> storage = openScoreStorage(database.address());
    // Opening the database migrates it to version 3.
    EXPECT_EQ(storage->schemaVersion(), 3);
    const std::vector<RankedScore> best = storage->best("lim", {}, false, 50);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].playerName, "replayed");
    // A row with verified = 1 becomes RulesChecked; the other stays None.
    EXPECT_EQ(best[0].proof, Proof::RulesChecked);
    EXPECT_EQ(best[1].proof, Proof::None);
    // Only the RulesChecked row passes the proof filter.
    EXPECT_EQ(storage->best("lim", {}, true, 50).size(), 1u);
    // The counts that place a record were made for the records stored before, and the
    // day of each record for today's and this week's rankings.
    EXPECT_EQ(storage->publish(entry("between", "lim", 850)).placing.rank, 2);
    EXPECT_EQ(storage->publish(entry("below", "lim", 799)).placing.rank, 4);
    // The migrated rows got a day, so the day filter finds all four.
    EXPECT_EQ(storage->best("lim", {"2026-03-04"}, false, 50).size(), 4u);
}

TEST_F(Storage, TheSchemaIsMadeOnceAndANewerOneIsLeftAlone) {
    EXPECT_EQ(storage->schemaVersion(), 3);
    storage->publish(entry("kept", "game", 5));
    storage.reset();
    // Reopening keeps the stored row and does not rebuild the schema.
    storage = openScoreStorage(database.address());
    EXPECT_EQ(storage->schemaVersion(), 3);
    EXPECT_EQ(storage->storedCount(), 1);

    // A database that a newer program has brought further.
    runSql(database, "INSERT INTO qob_schema (version) VALUES (99)");
    try {
        openScoreStorage(database.address());
        // Reached only if opening did not throw.
        ADD_FAILURE() << "a newer schema was taken";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qob::site
