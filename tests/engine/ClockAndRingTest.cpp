/*
 * Checks Game's clock and ring buttons. It covers the tick interval per level, what each
 * Timer1_Timer tick shows on the bar, and the end of the game at the hundredth tick with the start
 * of the next. It also covers the ring rotation (Command8_Click) and the inner reshuffle
 * (Command9_Click), with their limit on uses per level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "GameFixture.h"

namespace qob {
namespace {

using test::GameFixture;

// The table follows 4000 × 0.9^level rounded to the nearest millisecond. Level 85 gives about
// 0.52, so 1; level 86 gives about 0.46, so 0; level 0 gives the full 4000.
TEST(ClockInterval, ShrinksByATenthPerLevelAndReachesZero) {
    const struct {
        int level, ms;
    } cases[] = {{1, 3600}, {2, 3240}, {3, 2916}, {4, 2624}, {5, 2362}, {10, 1395},
                 {20, 486}, {50, 21},  {85, 1},   {86, 0},   {0, 4000}};
    for (const auto& c : cases)
        EXPECT_EQ(Game::clockInterval(c.level), c.ms) << c.level;
}

TEST_F(GameFixture, ClockTicksSetIntervalCountAndColourTheBar) {
    startGame(kModeSport);
    game.state.levelNo = 2;
    game.state.clockValue = 78;
    // One tick from 78 sets the interval for level 2, sets up the bar and shows the new count, 79.
    game.Timer1_Timer();
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"timer1.interval 3240", "bar1.smooth 1", "bar1.vertical 1",
                                        "bar1.colour 16711680", "bar1.value 79"}));
    game.Timer1_Timer();
    EXPECT_EQ(game.state.clockValue, 80);
    EXPECT_EQ(window.bar1.colour, kRed);
    EXPECT_EQ(window.bar1.value, 80);
    game.state.clockValue = 150;  // beyond the red band: colour left as it was
    window.bar1.maximum = 1000;
    window.bar1.colour = kGreen;
    game.Timer1_Timer();
    EXPECT_EQ(window.bar1.colour, kGreen);
}

TEST_F(GameFixture, HundredthTickEndsTheGame) {
    startGame(kModeSport);
    // One tick short of 100, so the next tick ends the game.
    game.state.clockValue = 99;
    game.state.moveScore = 500;
    std::string duringBox;
    // Records the first box only: by then the game is stopped, the clock shows 100 and the timer
    // is off.
    window.duringMessageBox = [&](const std::string& text) {
        if (duringBox.empty())
            duringBox = text + " " + game.state.gameState + " " +
                        std::to_string(static_cast<int>(game.state.clockValue)) + " " +
                        std::to_string(window.bar1.value) + (window.timer1 ? " on" : " off");
    };

    // The window hears of the end while the state still holds the game that ended.
    std::string ended;
    window.onGameEnded = [&] {
        ended = game.state.gameState + " " + std::to_string(game.state.moveScore);
    };
    const int started = window.gamesStarted;

    game.Timer1_Timer();

    EXPECT_EQ(duringBox, "游戏结束，再接再厉！可以保存成绩。 stop 100 100 off");
    std::vector<std::string> flow;
    // Keeps only the boxes, redraws, record offer and end notice, so their order can be checked.
    for (const auto& line : window.log)
        if (line.rfind("messageBox", 0) == 0 || line == "showBoard" || line == "RecFileSave" ||
            line == "gameEnded")
            flow.push_back(line);
    EXPECT_EQ(flow, (std::vector<std::string>{
                        "messageBox 游戏结束，再接再厉！可以保存成绩。 [] ok critical",
                        "RecFileSave",
                        "gameEnded",
                        "messageBox 开始一个新游戏！ [QOB霁虹珠台 新游戏] ok none",
                        "showBoard",
                    }));
    EXPECT_EQ(ended, "stop 500");
    EXPECT_EQ(window.gamesStarted, started + 1);
    // After the new-game box, a fresh game runs with the clock and scores back at zero and the
    // timer on.
    EXPECT_EQ(game.state.clockValue, 0);
    EXPECT_EQ(game.state.moveScore, 0);
    EXPECT_EQ(game.state.gameState, kStateRun);
    EXPECT_TRUE(window.timer1);
}

TEST_F(GameFixture, TicksDuringTheEndOfTheGameWaitForTheNewGame) {
    startGame(kModeSport);
    game.state.clockValue = 99;
    // The score-record save turns the clock on again in "sport", and the boxes let
    // ticks through: each box receives one.
    window.onRecFileSave = [&] { window.setTimer1Enabled(true); };
    // Each box lets one tick through. The counts below show that no tick ends the game a second
    // time, and the clock stays at 0 for the new game.
    window.duringMessageBox = [&](const std::string&) { game.Timer1_Timer(); };

    game.Timer1_Timer();

    EXPECT_EQ(window.count("messageBox 游戏结束"), 1);
    EXPECT_EQ(window.count("RecFileSave"), 1);
    EXPECT_EQ(window.count("messageBox 开始一个新游戏"), 1);
    EXPECT_EQ(game.state.clockValue, 0);

    window.duringMessageBox = nullptr;
    game.Timer1_Timer();  // the new game's clock runs normally
    EXPECT_EQ(game.state.clockValue, 1);
}

TEST_F(GameFixture, FourRotationsGiveTheBoardBack) {
    startGame(kModeSport);
    // Letters mark the ring and digits the inner square, so any tile's move is visible.
    const std::array<std::string, 7> rows = {"ABCDEFG", "H12345I", "J67123K", "L45671M",
                                             "N23456O", "P71234Q", "RSTUVWX"};
    setBoard(rows);
    // One click turns the ring a quarter. The top row A to G becomes the right column read
    // downward, and the left column becomes the top row read upward; the inner digits stay.
    game.Command8_Click();
    EXPECT_EQ(boardRows(), (std::array<std::string, 7>{"RPNLJHA", "S12345B", "T67123C", "U45671D",
                                                       "V23456E", "W71234F", "XQOMKIG"}));
    for (int i = 0; i < 3; ++i)
        game.Command8_Click();
    EXPECT_EQ(boardRows(), rows);
    EXPECT_EQ(window.count("showBoard"), 4);
    // Each rotation counts as one ring use.
    EXPECT_EQ(game.state.ringMoves, 4);
}

TEST_F(GameFixture, ReshuffleMixesOnlyTheInnerSquare) {
    startGame(kModeSport);
    const std::array<std::string, 7> rows = {"ABCDEFG", "H12345I", "J67123K", "L45671M",
                                             "N23456O", "P71234Q", "RSTUVWX"};
    setBoard(rows);
    // Counts each character in the inner square, rows and columns 2 to 6, so a reshuffle can be
    // checked as a rearrangement of the same tiles.
    auto innerCounts = [&] {
        std::map<char, int> counts;
        for (int y = 2; y <= 6; ++y)
            for (int x = 2; x <= 6; ++x)
                ++counts[boardRows()[y - 1][x - 1]];
        return counts;
    };
    const auto counts = innerCounts();
    bool moved = false;
    for (int i = 0; i < 5; ++i) {
        game.Command9_Click();
        const auto now = boardRows();
        // Across five reshuffles the board must change at least once.
        moved = moved || now != rows;
        // The first and last rows and the first and last columns must be untouched.
        EXPECT_EQ(now.front(), rows.front());
        EXPECT_EQ(now.back(), rows.back());
        for (int y = 1; y <= 7; ++y) {
            EXPECT_EQ(now[y - 1].front(), rows[y - 1].front());
            EXPECT_EQ(now[y - 1].back(), rows[y - 1].back());
        }
        EXPECT_EQ(innerCounts(), counts);
    }
    EXPECT_TRUE(moved);
}

TEST_F(GameFixture, TenRingUsesALevelThenTheButtonsRest) {
    startGame(kModeSport);
    // Seven rotations and three reshuffles: both buttons draw on the same count of uses.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_TRUE(window.ringButtons) << i;
        if (i <= 7)
            game.Command8_Click();
        else
            game.Command9_Click();
    }
    // After the tenth use the buttons stay disabled until NewZone starts a new level, which also
    // resets the count to 0.
    EXPECT_FALSE(window.ringButtons);
    EXPECT_EQ(window.count("showBoard"), 10);  // the tenth use is carried out in full
    game.NewZone();
    EXPECT_TRUE(window.ringButtons);
    EXPECT_EQ(game.state.ringMoves, 0);
}

}  // namespace
}  // namespace qob
