/*
 * The game rules: starting games and levels, dealing boards, the level clock, the ring rotation
 * and inner reshuffle, and the end of a game. Every draw comes from rng_, whose clock in a
 * challenge is the day's sequence. Every outcome passes through outcome(), which logs it and lets
 * a replay source replace it. The public state holds the game, and window_ receives every visible
 * effect. finishGame raises gameOverRunning_ so that clock ticks arriving while its boxes are open
 * do nothing.
 */
#include "Game.h"

#include <cmath>
#include <utility>

#include "BoardGroups.h"
#include "TextForms.h"

namespace qob {

namespace {

const char* const kNewGameTitle = "QOB霁虹珠台 新游戏";
const char* const kStartSound = "\\data\\startgame.wav";
const char* const kTimeOutMessage = "游戏结束，再接再厉！可以保存成绩。";

bool isRingCell(int x, int y) {
    return x == 1 || y == 1 || x == kBoardSize || y == kBoardSize;
}

}  // namespace

// The lambda reads state.challenge on every call, so the clock follows whatever challenge NewGame
// last set or cleared.
Game::Game(GameWindow& window, Rng::Clock rngClock)
    : window_(window),
      // In a challenge, the day's sequence stands in for the clock.
      rng_([this, clock = std::move(rngClock)] {
          return state.challenge ? state.challenge->nextReading() : clock();
      }) {}

std::string Game::getGameID() {
    rng_.reseedFromClock();
    // For example, r = 0.5 gives floor(500000.5) = 500000.
    const double r = rng_.draw(window_.now().timeOfDayFraction());
    return std::to_string(static_cast<long>(std::floor(r * 999999.0 + 1.0)));
}

std::string Game::getDice(double rndnum) {
    rng_.reseed(rndnum);
    // For example, r = 0.3 gives floor(3.1) = 3.
    const float r = rng_.next();
    return std::to_string(static_cast<int>(std::floor(r * 7.0f + 1.0f)));
}

std::string Game::getRndDice(int N) {
    rng_.reseedFromClock();
    const float r1 = rng_.next();
    const float r2 = rng_.draw(r1);
    // For example, with N = 25 and r2 = 0.99, floor(24.75 + 1) = 25.
    const int value = static_cast<int>(std::floor(static_cast<float>(N) * r2 + 1.0f));
    // Single precision could round N * r up to N for a very large N.
    return std::to_string(std::min(value, std::max(N, 1)));
}

void Game::fillBoard(const std::string& id) {
    state.gameID = id;
    // An id that is not a number seeds the board from 0. k runs from 1 to 49 row by row, so id
    // "100" seeds cell (1,1) with 101 and cell (7,7) with 149.
    const std::int32_t base = parseInt32(id).value_or(0);
    int k = 1;
    for (int y = 1; y <= kBoardSize; ++y)
        for (int x = 1; x <= kBoardSize; ++x)
            state.board[x][y] = getDice(base + k++);
}

std::string Game::outcome(Draw draw, std::string drawn) {
    // The replayed value replaces the drawn one before logging, so the log holds what the game
    // actually used.
    if (draws_ != nullptr) drawn = draws_->take(draw, drawn);
    state.gameLog.outcome(draw, drawn);
    return drawn;
}

void Game::dealBoard() {
    // About one deal in three thousand has no group of three.
    do {
        // In a challenge, each deal thrown away advances the challenge's deal counter, so a redeal
        // never repeats an identifier sequence.
        fillBoard(
            outcome(Draw::GameID, state.challenge ? state.challenge->nextGameID() : getGameID()));
    } while (!hasMove(state.board));
}

void Game::NewGame(const std::string& sType, std::optional<DailyChallenge> challenge) {
    MsgAnswer answer = MsgAnswer::Ok;
    if (sType == "box") {
        answer = window_.messageBox("是否开始一个新游戏！", MsgButtons::OkCancel, MsgIcon::None,
                                    kNewGameTitle);
    } else if (sType == "boxok") {
        window_.messageBox("开始一个新游戏！", MsgButtons::Ok, MsgIcon::None, kNewGameTitle);
    }
    // A cancelled "box" leaves everything untouched, including the log and any running challenge.
    if (answer != MsgAnswer::Ok) return;

    window_.PlaySound(programPath(window_, kStartSound));
    state.gameLog.start();
    // The challenge is set before dealBoard, so the first board already comes from the day's seed;
    // passing nothing clears an earlier challenge.
    state.challenge = std::move(challenge);
    dealBoard();
    state.spareValue = "0";
    state.roundNo = 0;
    state.ringMoves = 0;

    // 0 is "game", 1 is "sport" and 2 is "lim"; any other value leaves the mode and the timer as
    // they were.
    const int option = state.challenge ? 2 : window_.selectedOption();
    if (option == 0 || option == 2) {
        state.gameMode = option == 0 ? kModeGame : kModeLim;
        window_.setTimer1Enabled(false);
        window_.setRingButtonsEnabled(false);
        state.clockValue = 0;
        state.levelProgress = 0;
        window_.progressBar1().setValue(0);
        window_.progressBar2().setValue(0);
        state.levelNo = 0;
    } else if (option == 1) {
        state.gameMode = kModeSport;
        window_.setRingButtonsEnabled(true);
        window_.setTimer1Enabled(true);
        window_.progressBar1().setSmooth(true);
        window_.progressBar2().setSmooth(true);
        state.clockValue = 0;
        state.levelProgress = 0;
        window_.progressBar1().setValue(0);
        window_.progressBar2().setValue(0);
        state.levelNo = 1;
    }

    state.startTime = window_.now();
    state.saveTime = DateTime{};
    state.totalScore = 0;
    state.bonusScore = 0;
    state.moveScore = 0;
    state.moveMessage.clear();
    state.tilesCleared = 0;
    state.gameState = kStateRun;
    window_.gameStarted();
}

int Game::levelBonus(int levelNo) {
    // Level 1 gives 2000 × 1.1 = 2200, and level 2 gives 2420.
    return roundToInt32(2000.0 * std::pow(1.1, levelNo));
}

void Game::NewZone() {
    window_.PlaySound(programPath(window_, kStartSound));
    dealBoard();
    // The level rises before its bonus is computed, so the bonus is that of the new level.
    state.levelNo = saturatingAdd(state.levelNo, 1);
    state.bonusScore = saturatingAdd(state.bonusScore, levelBonus(state.levelNo));
    state.moveMessage = "祝贺，你神奇地进入下一关了！";
    state.ringMoves = 0;
    window_.setRingButtonsEnabled(true);
    state.levelProgress = 0;
    state.clockValue = 0;
    window_.progressBar1().setValue(0);
    window_.progressBar2().setValue(0);
    window_.setTimer1Enabled(true);
    state.gameState = kStateRun;
}

int Game::clockInterval(int levelNo) {
    // Level 1 gives 3600 ms, and level 2 gives 3600 × 0.9 = 3240 ms.
    return roundToInt32(360.0 * std::pow(0.9, levelNo - 1.0) / 100.0 * 1000.0);
}

void Game::Timer1_Timer() {
    // A tick that comes while the end of the game waits in one of its boxes
    // must not end the game a second time; the new game restarts the clock.
    if (gameOverRunning_) return;
    state.gameLog.tick();

    // The interval is reset on every tick, so it follows a level change without restarting the
    // timer.
    window_.setTimer1Interval(clockInterval(state.levelNo));
    ProgressBarControl& bar = window_.progressBar1();
    bar.setSmooth(true);
    bar.setVertical(true);
    state.clockValue += 1;
    if (state.clockValue >= bar.max()) {
        state.gameState = kStateStop;
        bar.setValue(100);
        window_.setTimer1Enabled(false);
        finishGame(kTimeOutMessage, MsgIcon::Critical);
        return;
    }
    // Values above 100 keep the colour they already had.
    if (state.clockValue >= 0 && state.clockValue < 80)
        bar.setFillColor(kBlue);
    else if (state.clockValue >= 80 && state.clockValue <= 100)
        bar.setFillColor(kRed);
    bar.setValue(roundToInt32(state.clockValue));
}

void Game::finishGame(const std::string& message, MsgIcon icon) {
    // The flag is cleared only after NewGame("boxok") has shown its own box and dealt the new
    // board.
    gameOverRunning_ = true;
    window_.messageBox(message, MsgButtons::Ok, icon);
    window_.RecFileSave();
    window_.gameEnded();
    NewGame("boxok");
    window_.showBoard();
    gameOverRunning_ = false;
}

void Game::endOnBoard(const std::string& message) {
    state.gameState = kStateStop;
    window_.showBoard();
    finishGame(message, MsgIcon::Information);
}

void Game::meetDeadBoard(bool onScreen, bool hadMove) {
    if (hasMove(state.board)) return;
    if (state.gameMode == kModeGame || state.gameMode == kModeLim) {
        endOnBoard("没有可以消掉的泡泡了，游戏结束！可以保存成绩。");
    } else if (state.gameMode == kModeSport) {
        if (state.ringMoves < kRingUses) {
            // Told once, when the board loses its last move; the clock runs on.
            if (!hadMove) return;
            if (!onScreen) window_.showBoard();
            window_.messageBox("没有可以消掉的泡泡了，试试外边转动或内盘重组！", MsgButtons::Ok,
                               MsgIcon::Information);
        } else {
            state.gameState = kStateStop;
            window_.setTimer1Enabled(false);
            if (!onScreen) window_.showBoard();
            finishGame(kTimeOutMessage, MsgIcon::Critical);
        }
    }
}

void Game::countRingMove() {
    state.ringMoves = saturatingAdd(state.ringMoves, 1);
    if (state.ringMoves >= kRingUses) window_.setRingButtonsEnabled(false);
}

void Game::Command8_Click() {
    state.gameLog.rotation();
    const bool hadMove = hasMove(state.board);
    // hadMove is taken before counting or rotating, so it describes the board as the player saw
    // it.
    countRingMove();
    for (int y = 1; y <= kBoardSize; ++y)
        for (int x = 1; x <= kBoardSize; ++x) {
            // A ring cell (x, y) moves to (8 - y, x): top left (1,1) goes to top right (7,1), and
            // (7,1) goes to (7,7). Only ring cells are copied back below.
            if (isRingCell(x, y))
                state.searchBoard[8 - y][x] = state.board[x][y];
            else
                state.searchBoard[x][y] = state.board[x][y];
        }
    for (int y = 1; y <= kBoardSize; ++y)
        for (int x = 1; x <= kBoardSize; ++x)
            if (isRingCell(x, y)) state.board[x][y] = state.searchBoard[x][y];
    window_.showBoard();
    meetDeadBoard(true, hadMove);
}

void Game::Command9_Click() {
    state.gameLog.reshuffle();
    const bool hadMove = hasMove(state.board);
    countRingMove();
    // Index 0 is unused, so places match the draws 1..25.
    std::array<std::string, 26> items;  // 1..25
    int n = 1;
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            items[n++] = state.board[x][y];
    // Every place swaps with one drawn from all 25 (not a Fisher-Yates shuffle).
    for (int k = 1; k <= 25; ++k) {
        // Each of the 25 draws is logged separately, so a replay must supply 25 Shuffle outcomes
        // for each reshuffle.
        const int r = *parseInt32(outcome(Draw::Shuffle, getRndDice(kShufflePlaces)));
        std::swap(items[k], items[r]);
    }
    n = 1;
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            state.board[x][y] = items[n++];
    window_.showBoard();
    meetDeadBoard(true, hadMove);
}

}  // namespace qob
