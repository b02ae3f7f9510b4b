/*
 * Drives a Game on a FakeWindow the way a simple player would, so tests get records written by the
 * game's own save path. The constructor wires the window's redraw and record-save hooks, then
 * starts the game. play and tick move the window clock forward before each click or clock tick,
 * and both stop once the game's own end has filled final_. Each save writes a numbered file in a
 * private temporary folder, which is removed with the object, and returns that file's text.
 */
#include "PlayedGame.h"

#include <filesystem>
#include <stdexcept>

#include "BoardGroups.h"
#include "BoardText.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"

namespace qob::test {

namespace {

std::string newFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the same buffer ends up holding the name
    // of the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "qob-played.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

PlayedGame::PlayedGame(const std::string& mode, DateTime start, std::uint64_t seed,
                       std::optional<DailyChallenge> challenge)
    : ticks_(seed * 1000003), game(window, [this] { return ++ticks_; }), folder_(newFolder()) {
    window.folder = folder_;
    window.clock = start;
    // kModeGame gives 0, kModeSport gives 1, and every other mode, "lim" included, gives 2.
    window.option = mode == kModeGame ? 0 : mode == kModeSport ? 1 : 2;
    // The window's redraw cuts the cells back to their tile digit.
    window.onShowBoard = [this] {
        for (int y = 1; y <= kBoardSize; ++y)
            for (int x = 1; x <= kBoardSize; ++x)
                takeTileLook(game.state.board[x][y]);
    };
    // The end of a game saves its record before the next game starts.
    window.onRecFileSave = [this] { final_ = save(finalName_); };
    game.NewGame("auto", std::move(challenge));
}

PlayedGame::~PlayedGame() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void PlayedGame::advance(int seconds) {
    DateTime& t = window.clock;
    t.second += seconds;
    // Carries whole minutes out of the seconds, so advance(125) from second 0 ends at second 5 two
    // minutes later; the hour is never carried into the day.
    while (t.second >= 60) {
        t.second -= 60;
        if (++t.minute == 60) {
            t.minute = 0;
            // Games in the tests stay within a day.
            ++t.hour;
        }
    }
}

bool PlayedGame::playOne() {
    // The player's eye: the largest group on the board, by the rule of the move.
    int best = -1;
    // Starting one below kSmallestGroup counts only groups of at least that size, and the strict
    // comparison below keeps the lowest index among groups of equal size.
    std::size_t bestSize = kSmallestGroup - 1;
    for (int i = 0; i < kTileCount; ++i) {
        const std::size_t size =
            groupAt(game.state.board, i % kBoardSize + 1, i / kBoardSize + 1).size();
        if (size > bestSize) {
            bestSize = size;
            best = i;
        }
    }
    if (best < 0) return false;
    game.GameClick(best);
    // The window redraws after every click.
    window.showBoard();
    return true;
}

int PlayedGame::play(int moves) {
    int made = 0;
    for (; made < moves && final_.empty(); ++made) {
        advance(3);
        if (playOne()) continue;
        // With no group left, only a sport game with ring uses remaining may reshuffle; the
        // decrement keeps the reshuffle from counting as a move.
        if (game.state.gameMode != kModeSport || game.state.ringMoves >= kRingUses) break;
        game.Command9_Click();
        --made;
    }
    window.log.clear();
    return made;
}

void PlayedGame::tick(int ticks) {
    for (int k = 0; k < ticks && final_.empty(); ++k) {
        // Rounds the interval up to whole seconds with ceiling division by 1000, so 1500 gives 2.
        advance((Game::clockInterval(game.state.levelNo) + 999) / 1000);
        game.Timer1_Timer();
    }
    window.log.clear();
}

void PlayedGame::chooseRefills(char tile) {
    chosen_.tile = tile;
    // chosen_ is a member, so the pointer handed to the game stays valid for as long as this
    // object lives.
    game.replayDraws(&chosen_);
}

std::string PlayedGame::save(const std::string& name) {
    RecordFiles files(game.state, window, "http://127.0.0.1");
    // Every save gets a new file, record1.rec, record2.rec and so on, so an earlier record is
    // never overwritten.
    const std::string path = folder_ + "/record" + std::to_string(++saved_) + ".rec";
    // The name and path are queued on the window before RecFileSave runs, which takes them as its
    // typed name and chosen file.
    window.inputs.push_back(name);
    window.files.push_back(path);
    files.RecFileSave();
    return readRecordFile(path).text;
}

}  // namespace qob::test
