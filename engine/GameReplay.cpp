/*
 * Plays a game again from its log. A Game runs on a ReplayWindow, with a GameLogReader as its draw
 * source, so each random outcome the rules draw is read from the log. Each logged step becomes the
 * matching Game call, and the window's state decides whether that call is allowed. The first
 * refusal, or a reader error, ends the loop. It then goes into ReplayResult with its step number
 * and log position, and with the game as its record was offered or as the last step left it.
 */
#include "GameReplay.h"

#include <cstdint>

#include "BoardGroups.h"
#include "Game.h"
#include "GameLogReader.h"
#include "ReplayWindow.h"

namespace qob {

namespace {

// Maps the mode code to the mode button index that ReplayWindow expects; -1 for any other code.
int modeOption(std::string_view gameMode) {
    if (gameMode == kModeGame) return 0;
    if (gameMode == kModeSport) return 1;
    if (gameMode == kModeLim) return 2;
    return -1;
}

}  // namespace

ReplayResult replayGame(std::string_view gameMode, std::string_view log,
                        const std::optional<DailyChallenge>& challenge) {
    ReplayResult result;
    const int option = modeOption(gameMode);
    if (option < 0 || log.size() > kGameLogLimit) {
        // An unknown mode is reported before the length, when both apply.
        result.fault = option < 0 ? ReplayFault::UnknownMode : ReplayFault::TooLong;
        return result;
    }

    GameLogReader reader(log);
    ReplayWindow window(option);
    std::uint64_t clock = 0;
    // A counter yielding 1, 2, 3, … in place of a time reading, so the readings are the same on
    // every replay.
    Game game(window, [&clock] { return ++clock; });
    window.show(game.state);
    // From the record on, the new game the rules start is none of the log's business.
    window.onRecord = [&reader] { reader.stop(); };
    game.replayDraws(&reader);
    if (challenge) reader.checkDraws();

    // As the window does: a new game when it opens, and a redraw after every click.
    game.NewGame("auto", challenge);
    window.showBoard();
    // result.steps has already counted the refused step, so step is that step, and at is where its
    // character begins.
    auto refuse = [&](ReplayFault fault) {
        result.fault = fault;
        result.step = result.steps;
        result.at = reader.stepAt();
    };
    // Ends on the first refusal, once the record is taken, or when nextStep yields nothing: the
    // end of the log or a reader error.
    while (result.fault == ReplayFault::None && !window.record()) {
        const std::optional<GameLogReader::Step> step = reader.nextStep();
        if (!step) break;
        ++result.steps;
        switch (step->action) {
            case GameLogReader::Action::Click:
                game.GameClick(step->imageNum);
                window.showBoard();
                if (game.state.groupSize < kSmallestGroup) refuse(ReplayFault::ClickRefused);
                break;
            case GameLogReader::Action::Rotation:
            case GameLogReader::Action::Reshuffle:
                if (!window.ringButtonsEnabled()) {
                    refuse(ReplayFault::RingUnavailable);
                } else if (step->action == GameLogReader::Action::Rotation) {
                    game.Command8_Click();
                } else {
                    game.Command9_Click();
                }
                break;
            case GameLogReader::Action::Tick:
                if (window.clockTicks())
                    game.Timer1_Timer();
                else
                    refuse(ReplayFault::ClockStands);
                break;
        }
    }

    // A reader error replaces any refusal set in the same step. A Missing draw inside a click, for
    // example, is reported instead of ClickRefused.
    if (reader.error() != GameLogReader::Error::None) {
        switch (reader.error()) {
            case GameLogReader::Error::Missing:
                result.fault = ReplayFault::Missing;
                break;
            case GameLogReader::Error::Differs:
                result.fault = ReplayFault::DrawDiffers;
                break;
            default:
                result.fault = ReplayFault::Unexpected;
                break;
        }
        result.at = reader.errorAt();
        result.need = reader.errorNeed();
        // Without an outcome needed, the fault is where the next step should begin.
        result.step = result.need ? result.steps : result.steps + 1;
    } else if (result.fault == ReplayFault::None && window.record() && !reader.atEnd()) {
        result.fault = ReplayFault::AfterEnd;
        result.step = result.steps;
        result.at = reader.at();
    }
    result.ended = window.record().has_value();
    result.state = result.ended ? *window.record() : game.state;
    return result;
}

}  // namespace qob
