#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalTable.h"

namespace qob {
namespace {

LocalEntry game(std::int32_t total, DateTime ended = {2026, 12, 10, 9, 30, 12},
                std::string name = "小明") {
    return LocalEntry{std::move(name), total, 1, 20, 70, ended};
}

std::vector<std::int32_t> totals(const LocalModeTable& t) {
    std::vector<std::int32_t> out;
    for (const LocalEntry& e : t.best)
        out.push_back(e.totalScore);
    return out;
}

TEST(LocalTable, ListsTheBestFirstWithThePlacesTheyTookAndCountsEveryGame) {
    LocalTable table;
    const struct {
        std::int32_t total;
        int place;
        std::vector<std::int32_t> best;
    } steps[] = {
        {500, 1, {500}},
        {300, 2, {500, 300}},
        {400, 2, {500, 400, 300}},
        {900, 1, {900, 500, 400, 300}},       // a fourth that beats them
        {400, 4, {900, 500, 400, 400, 300}},  // after the earlier game of the same total
    };
    std::int64_t sum = 0;
    int played = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.total);
        EXPECT_EQ(table.enter("sport", game(s.total)), s.place);
        sum += s.total;
        ++played;
        EXPECT_EQ(totals(table.mode("sport")), s.best);
        EXPECT_EQ(table.mode("sport").gamesPlayed, played);
        EXPECT_DOUBLE_EQ(*table.average("sport"), double(sum) / played);
    }
    EXPECT_EQ(table.mode("sport").best[2].endTime, (DateTime{2026, 12, 10, 9, 30, 12}));
    // Each mode has its own table; a mode the table does not keep goes nowhere.
    EXPECT_TRUE(table.mode("lim").best.empty());
    EXPECT_EQ(table.average("lim"), std::nullopt);
    const LocalTable before = table;
    EXPECT_EQ(table.enter("challenge", game(99999)), 0);
    EXPECT_EQ(table, before);
}

TEST(LocalTable, KeepsTenAndStillCountsTheGamesBelowThem) {
    LocalTable table;
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(table.enter("lim", game(100 * i)), 1);
    EXPECT_EQ(table.enter("lim", game(100)), 0);  // equal to the tenth: behind it, out
    EXPECT_EQ(table.enter("lim", game(50)), 0);
    EXPECT_EQ(table.enter("lim", game(150)), 10);
    const LocalModeTable& t = table.mode("lim");
    EXPECT_EQ(t.best.size(), kLocalBest);
    EXPECT_EQ(t.best.front().totalScore, 1000);
    EXPECT_EQ(t.best.back().totalScore, 150);
    EXPECT_EQ(t.gamesPlayed, 13);
    EXPECT_EQ(t.scoreSum, 5500 + 100 + 50 + 150);
}

TEST(LocalTable, TheBestOfTheWeekLooksAtTheSevenDaysUpToToday) {
    LocalTable table;
    table.enter("game", game(900, {2026, 12, 1, 23, 59, 59}));
    table.enter("game", game(500, {2026, 12, 5, 0, 0, 0}));
    table.enter("game", game(300, {2026, 12, 10, 8, 0, 0}));
    table.enter("game", game(200, {2026, 12, 10, 9, 0, 0}));
    // The first day lies more than a week before the latest game: gone.
    EXPECT_EQ(
        table.mode("game").recentDays,
        (std::vector<LocalDayBest>{{{2026, 12, 5, 0, 0, 0}, 500}, {{2026, 12, 10, 0, 0, 0}, 300}}));
    const struct {
        DateTime today;
        std::optional<std::int32_t> best;
    } cases[] = {
        {{2026, 12, 10, 23, 0, 0}, 500},
        {{2026, 12, 11, 0, 0, 1}, 500},  // the week from 12-5 on
        {{2026, 12, 12, 0, 0, 0}, 300},  // from 12-6 on
        {{2026, 12, 17, 0, 0, 0}, std::nullopt},
        {{2026, 12, 4, 0, 0, 0}, std::nullopt},  // a clock set back sees no game of its week
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.bestOfWeek("game", c.today), c.best) << c.today.toText();

    // Across the turn of a year.
    LocalTable turn;
    turn.enter("lim", game(700, {2026, 12, 27, 12, 0, 0}));
    turn.enter("lim", game(100, {2027, 1, 2, 12, 0, 0}));
    EXPECT_EQ(turn.bestOfWeek("lim", {2027, 1, 2, 13, 0, 0}), 700);
    EXPECT_EQ(turn.bestOfWeek("lim", {2027, 1, 3, 0, 0, 0}), 100);
    EXPECT_EQ(dayNumber({2027, 1, 2, 0, 0, 0}) - dayNumber({2026, 12, 27, 23, 0, 0}), 6);
    EXPECT_EQ(dayNumber({1970, 1, 1, 0, 0, 0}), 0);
}

}  // namespace
}  // namespace qob
