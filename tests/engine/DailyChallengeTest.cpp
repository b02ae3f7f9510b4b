// The daily challenge: the day's seed alone makes every draw of the game, and a replay on
// the seed's draws proves them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Game.h"
#include "GamePlayer.h"
#include "GameReplay.h"

namespace qob {
namespace {

using test::FakeWindow;
using test::GamePlayer;

const char* const kSeed = "0f1e2d3c4b5a69788796a5b4c3d2e1f00123456789abcdefFEDCBA9876543210";
const char* const kOtherSeed = "8c2a1b0e9d7f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b";

DailyChallenge challenge(const char* day = "2026-12-13", const char* seed = kSeed) {
    return *DailyChallenge::from(day, seed);
}

// A challenge played to its end by the largest groups, on a window whose clock and mode
// button are the test's: the game as the rules offered its record.
struct PlayedChallenge {
    GameState record;
    GameState after;  // the game that follows
};
PlayedChallenge playChallenge(const DailyChallenge& day, std::uint64_t clock, int option) {
    FakeWindow window;
    window.option = option;
    Game game(window, [&clock] { return clock += 7919; });
    GamePlayer player(game, window, 5, GamePlayer::Style::Greedy);
    game.NewGame("auto", day);
    player.play();
    EXPECT_TRUE(player.record().has_value());
    return {player.record().value_or(GameState{}), game.state};
}

TEST(DailyChallenge, TheSameClicksOnTheSameDayGiveTheSameGameWhateverTheClock) {
    const PlayedChallenge a = playChallenge(challenge(), 1, 0);
    const PlayedChallenge b = playChallenge(challenge(), 987654321, 1);
    // A 限次模式 game whatever mode button was selected, to its end.
    EXPECT_EQ(a.record.gameMode, kModeLim);
    EXPECT_EQ(b.record.gameMode, kModeLim);
    EXPECT_EQ(a.record.gameState, kStateStop);
    ASSERT_TRUE(a.record.gameLog.intact());
    EXPECT_EQ(a.record.gameLog.text(), b.record.gameLog.text());
    EXPECT_EQ(a.record.board, b.record.board);
    EXPECT_EQ(a.record.totalScore, b.record.totalScore);
    ASSERT_TRUE(a.record.challenge.has_value());
    EXPECT_EQ(a.record.challenge->day(), "2026-12-13");
    // The game after it is an ordinary one again, in the selected mode.
    EXPECT_FALSE(a.after.challenge.has_value());
    EXPECT_EQ(a.after.gameMode, kModeGame);
    EXPECT_EQ(b.after.gameMode, kModeSport);

    // Another day's seed deals another game.
    const PlayedChallenge other = playChallenge(challenge("2026-12-14", kOtherSeed), 1, 0);
    EXPECT_NE(other.record.gameLog.text().substr(0, 4), a.record.gameLog.text().substr(0, 4));
}

TEST(DailyChallenge, AReplayOnTheDaysDrawsProvesEveryOutcome) {
    const GameState played = playChallenge(challenge(), 42, 2).record;
    const std::string log = played.gameLog.text();
    const ReplayResult whole = replayGame(kModeLim, log, challenge());
    EXPECT_EQ(whole.fault, ReplayFault::None) << " at " << whole.at;
    EXPECT_TRUE(whole.ended);
    EXPECT_EQ(whole.state.board, played.board);
    EXPECT_EQ(whole.state.totalScore, played.totalScore);

    // The first refill tile, changed: the moves may still be allowed on the changed
    // draws, but the day's draws did not give it.
    const std::size_t tile = log.find_first_of("1234567", 4);
    ASSERT_NE(tile, std::string::npos);
    std::string changedTile = log;
    changedTile[tile] = log[tile] == '1' ? '2' : '1';
    // An ordinary game's log the rules can follow, from another seed.
    const std::string otherGame =
        playChallenge(challenge("2026-12-14", kOtherSeed), 1, 2).record.gameLog.text();
    const struct {
        const char* what;
        std::string log;
        DailyChallenge day;
        int step;
        std::size_t at;
        Draw need;
    } cases[] = {
        {"a refill tile changed", changedTile, challenge(), 1, tile, Draw::Tile},
        {"the same clicks under another day's seed", log, challenge("2026-12-14", kOtherSeed), 0, 0,
         Draw::GameID},
        {"another seed's game", otherGame, challenge(), 0, 0, Draw::GameID},
    };
    for (const auto& c : cases) {
        const ReplayResult r = replayGame(kModeLim, c.log, c.day);
        EXPECT_EQ(r.fault, ReplayFault::DrawDiffers) << c.what;
        EXPECT_EQ(r.need, c.need) << c.what;
        EXPECT_EQ(r.at, c.at) << c.what;
        EXPECT_EQ(r.step, c.step) << c.what;
    }
    // Without the day's draws, the rules follow the changed log's own outcomes.
    EXPECT_NE(replayGame(kModeLim, otherGame).fault, ReplayFault::DrawDiffers);
}

TEST(DailyChallenge, ReadsOnlyTheWebsitesForms) {
    const std::string seed = kSeed;
    const struct {
        const char* day;
        std::string seed;
    } refused[] = {
        {"2026-2-3", seed},         {"2026-02-30", seed},
        {"2026-13-01", seed},       {"", seed},
        {"2026-12-13 ", seed},      {"2026-12-13", seed.substr(1)},
        {"2026-12-13", seed + "0"}, {"2026-12-13", "g" + seed.substr(1)},
        {"2026-12-13", ""},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(DailyChallenge::from(c.day, c.seed)) << c.day << " " << c.seed;

    const auto leap = DailyChallenge::from("2028-02-29", seed);
    ASSERT_TRUE(leap);
    EXPECT_EQ(leap->day(), "2028-02-29");
    EXPECT_EQ(leap->seedText(), "0f1e2d3c4b5a69788796a5b4c3d2e1f00123456789abcdeffedcba9876543210");
}

TEST(DailyChallenge, ACancelledStartLeavesTheGameAsItWas) {
    FakeWindow window;
    std::uint64_t clock = 0;
    Game game(window, [&clock] { return ++clock; });
    game.NewGame("auto");
    const GameState before = game.state;
    window.answers.push_back(MsgAnswer::Cancel);
    game.NewGame("box", challenge());
    EXPECT_FALSE(game.state.challenge.has_value());
    EXPECT_EQ(game.state.board, before.board);
    EXPECT_EQ(game.state.gameMode, before.gameMode);
}

}  // namespace
}  // namespace qob
