/*
 * Checks how fillBoard, NewGame and NewZone start games and levels: which boxes and sounds come
 * first, what a cancel or a mode choice does, which counters reset and which survive, and how the
 * level bonus grows and saturates. The fixture's window provides the player's choices through
 * option and answers, and the time through clock, and its log records each call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "GameFixture.h"
#include "TextForms.h"

namespace qob {
namespace {

using test::GameFixture;

const char* const kTitle = "QOB霁虹珠台 新游戏";

TEST_F(GameFixture, BoardFillUsesTheSeedsAfterTheIdentifier) {
    // The identifier also sets the seeds: cell (x,y) uses 999999 + 1 + its row-major index, so
    // (1,1) takes 1000000 and (7,7) takes 1000048.
    game.fillBoard("999999");
    EXPECT_EQ(game.state.gameID, "999999");
    for (int y = 1; y <= 7; ++y)
        for (int x = 1; x <= 7; ++x)
            EXPECT_EQ(game.state.board[x][y], game.getDice(1000000 + 7 * (y - 1) + x - 1))
                << x << "," << y;
    // Rows and columns 0 and 8 frame the 7×7 board and stay empty.
    for (int i = 0; i <= 8; ++i)
        for (const auto& cell : {game.state.board[0][i], game.state.board[8][i],
                                 game.state.board[i][0], game.state.board[i][8]})
            EXPECT_TRUE(cell.empty());
}

TEST_F(GameFixture, CancelledQuestionChangesNothing) {
    startGame(kModeSport);
    game.state.moveScore = 64;
    const GameState before = game.state;
    window.option = 0;  // the player clicked another mode button, then cancels
    // The queued Cancel answers the okcancel box, so nothing but that box may be logged and mode,
    // board, score and start time stay as they were.
    window.answers.push_back(MsgAnswer::Cancel);
    const int started = window.gamesStarted;

    game.NewGame("box");

    EXPECT_EQ(window.gamesStarted, started);
    EXPECT_EQ(window.log, (std::vector<std::string>{"messageBox 是否开始一个新游戏！ [" +
                                                    std::string(kTitle) + "] okcancel none"}));
    EXPECT_EQ(game.state.board, before.board);
    EXPECT_EQ(game.state.gameMode, kModeSport);
    EXPECT_EQ(game.state.moveScore, 64);
    EXPECT_EQ(game.state.startTime, before.startTime);
}

TEST_F(GameFixture, EachAnnouncementStartsAGameAfterItsBox) {
    // Only the lowercase "box" asks and "boxok" informs. "auto" and "Box" show no box, because the
    // match is case-sensitive. Every form starts one game with the start sound.
    const struct {
        const char* sType;
        std::vector<std::string> boxes;
    } cases[] = {
        {"box", {"messageBox 是否开始一个新游戏！ [" + std::string(kTitle) + "] okcancel none"}},
        {"boxok", {"messageBox 开始一个新游戏！ [" + std::string(kTitle) + "] ok none"}},
        {"auto", {}},
        {"Box", {}},
    };
    for (const auto& c : cases) {
        window.log.clear();
        // Each call begins on a stopped game, so reaching kStateRun shows that the call started
        // one.
        game.state.gameState = kStateStop;
        const int started = window.gamesStarted;
        game.NewGame(c.sType);
        EXPECT_EQ(window.calls("messageBox"), c.boxes) << c.sType;
        EXPECT_EQ(window.gamesStarted, started + 1) << c.sType;
        EXPECT_EQ(
            window.calls("PlaySound"),
            std::vector<std::string>{"PlaySound " + programPath(window, "\\data\\startgame.wav")})
            << c.sType;
        EXPECT_EQ(game.state.gameState, kStateRun) << c.sType;
    }
}

TEST_F(GameFixture, ModeButtonsChooseModeClockRingAndLevel) {
    // option is the selected mode button: 0 gives game mode at level 0, 1 gives sport at level 1
    // with clock and ring buttons on, and 2 gives lim at level 0.
    const struct {
        int option;
        const char* mode;
        int level;
        bool clockAndRing;
    } cases[] = {{0, kModeGame, 0, false}, {1, kModeSport, 1, true}, {2, kModeLim, 0, false}};
    for (const auto& c : cases) {
        window.option = c.option;
        // The bars and counters are set away from zero so that their resets show.
        window.bar1.value = window.bar2.value = 50;
        game.state.clockValue = game.state.levelProgress = 7;
        game.NewGame("auto");
        EXPECT_EQ(game.state.gameMode, c.mode);
        EXPECT_EQ(game.state.levelNo, c.level);
        EXPECT_EQ(window.timer1, c.clockAndRing) << c.mode;
        EXPECT_EQ(window.ringButtons, c.clockAndRing) << c.mode;
        EXPECT_EQ(window.bar1.value, 0);
        EXPECT_EQ(window.bar2.value, 0);
        EXPECT_EQ(game.state.clockValue, 0);
        EXPECT_EQ(game.state.levelProgress, 0);
    }
}

TEST_F(GameFixture, NoModeButtonSelectedKeepsModeAndLevel) {
    startGame(kModeSport);
    game.state.levelNo = 4;
    // With no button selected, mode and level stay and timer1 is never called.
    window.option = -1;
    game.NewGame("auto");
    EXPECT_EQ(game.state.gameMode, kModeSport);
    EXPECT_EQ(game.state.levelNo, 4);
    EXPECT_TRUE(window.calls("timer1").empty());
}

TEST_F(GameFixture, NewGameResetsTheGameButKeepsTheSizeTally) {
    startGame(kModeSport);
    GameState& s = game.state;
    s.roundNo = 31, s.tilesCleared = 118, s.moveScore = 5000, s.bonusScore = 2420;
    s.totalScore = 7420, s.ringMoves = 4, s.moveMessage = "x", s.sizeTally[6] = 3;
    s.saveTime = DateTime{2005, 6, 1, 1, 2, 3};
    s.gameState = kStateStop;
    window.clock = DateTime{2026, 12, 10, 9, 30, 12};

    game.NewGame("auto");

    // Per-game counters and texts reset, startTime takes the window's clock and saveTime is
    // cleared, but sizeTally carries over.
    EXPECT_EQ(s.roundNo, 0);
    EXPECT_EQ(s.tilesCleared, 0);
    EXPECT_EQ(s.moveScore, 0);
    EXPECT_EQ(s.bonusScore, 0);
    EXPECT_EQ(s.totalScore, 0);
    EXPECT_EQ(s.ringMoves, 0);
    EXPECT_EQ(s.moveMessage, "");
    EXPECT_EQ(s.spareValue, "0");
    EXPECT_TRUE(s.saveTime.isNull());
    EXPECT_EQ(s.startTime, window.clock);
    EXPECT_EQ(s.gameState, kStateRun);
    EXPECT_EQ(s.sizeTally[6], 3);
}

TEST_F(GameFixture, NewLevelKeepsTheGameAndAddsTheLevelBonus) {
    startGame(kModeSport);
    GameState& s = game.state;
    s.roundNo = 31, s.tilesCleared = 118, s.moveScore = 5000, s.totalScore = 5000;
    s.ringMoves = 10, s.clockValue = 55, s.levelProgress = 100, s.gameState = kStateStop;
    const DateTime started = s.startTime;
    const std::string oldBoard = boardRows()[0] + boardRows()[6];
    window.setTimer1Enabled(false);
    window.setRingButtonsEnabled(false);

    game.NewZone();

    // From level 1 to level 2 the bonus becomes 2420, while round, tiles, moveScore and start time
    // stay.
    EXPECT_EQ(s.levelNo, 2);
    EXPECT_EQ(s.bonusScore, 2420);
    EXPECT_EQ(s.totalScore, 5000);  // catches up at the next move
    EXPECT_EQ(s.moveMessage, "祝贺，你神奇地进入下一关了！");
    EXPECT_EQ(s.roundNo, 31);
    EXPECT_EQ(s.tilesCleared, 118);
    EXPECT_EQ(s.moveScore, 5000);
    EXPECT_EQ(s.startTime, started);
    // The level's own counters (ring moves, clock and progress) restart at zero, and the clock and
    // ring buttons come back on.
    EXPECT_EQ(s.ringMoves, 0);
    EXPECT_EQ(s.clockValue, 0);
    EXPECT_EQ(s.levelProgress, 0);
    EXPECT_EQ(s.gameState, kStateRun);
    EXPECT_TRUE(window.timer1);
    EXPECT_TRUE(window.ringButtons);
    EXPECT_EQ(window.calls("PlaySound").size(), 1u);
    EXPECT_NE(boardRows()[0] + boardRows()[6], oldBoard);
}

TEST(LevelBonus, GrowsByATenthAndRoundsHalfToEven) {
    // Indices 0 and 1 are unused. Each bonus is a tenth above the last, rounded: 2420·1.1 = 2662,
    // and 2662·1.1 = 2928.2, which becomes 2928.
    const int expected[] = {0, 0, 2420, 2662, 2928, 3221, 3543};
    for (int level = 2; level <= 6; ++level)
        EXPECT_EQ(Game::levelBonus(level), expected[level]);
}

TEST_F(GameFixture, LevelBonusesStopAtTheLargestScore) {
    startGame(kModeSport);
    std::int32_t last = 0;
    // 139 calls take a sport game from level 1 to 140. The bonus may never drop, so it saturates
    // at the int32 maximum instead of wrapping.
    for (int level = 2; level <= 140; ++level) {
        game.NewZone();
        ASSERT_GE(game.state.bonusScore, last) << "level " << game.state.levelNo;
        last = game.state.bonusScore;
    }
    EXPECT_EQ(game.state.levelNo, 140);
    EXPECT_EQ(game.state.bonusScore, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace qob
