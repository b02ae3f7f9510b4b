/*
 * Turns a replay of a score record's game log into a verdict and, when the record is refused, a
 * reason in Chinese for the player. replayRecord hands the record's mode, log text and optional
 * challenge to replayGame. A fault is put into words by faultText; otherwise, difference compares
 * the final replayed state with the record's own values. A record is Verified only when the replay
 * has no fault and every compared value matches.
 */
#include "RecordReplay.h"

#include <optional>

#include "GameReplay.h"
#include "RecordExtras.h"
#include "TextForms.h"

namespace qob {

namespace {

std::string stepText(const ReplayResult& r) {
    // `r.at` counts characters from zero, so one is added to give the position from one.
    return "对局记录第" + std::to_string(r.step) + "步（第" + std::to_string(r.at + 1) + "个字符）";
}

std::string faultText(const ReplayResult& r) {
    switch (r.fault) {
        case ReplayFault::None:
            break;
        case ReplayFault::UnknownMode:
            return "成绩的游戏模式不明，无法复盘。";
        case ReplayFault::TooLong:
            return "对局记录太长，无法复盘。";
        case ReplayFault::Unexpected:
            // An Unexpected fault without `need` means a step was expected and something else was
            // found.
            if (!r.need) return stepText(r) + "不是一步操作。";
            switch (*r.need) {
                case Draw::GameID:
                    return stepText(r) + "应是棋盘编号（1到999999）。";
                case Draw::Tile:
                    return stepText(r) + "应是落下的新泡泡（1到7）。";
                case Draw::Shuffle:
                    return stepText(r) + "应是内盘重组抽到的位置（1到25）。";
            }
            break;
        case ReplayFault::Missing:
            return "对局记录在第" + std::to_string(r.step) + "步中途就结束了。";
        case ReplayFault::ClickRefused:
            return stepText(r) + "点击的泡泡不足3个相连，规则不允许这一步。";
        case ReplayFault::RingUnavailable:
            return stepText(r) + "使用外边转动或内盘重组，但此时不能使用。";
        case ReplayFault::ClockStands:
            return stepText(r) + "是计时器的一次计时，但此时计时器没有运行。";
        case ReplayFault::AfterEnd:
            return "游戏在对局记录第" + std::to_string(r.step) + "步已经结束，之后却还有记录。";
        case ReplayFault::DrawDiffers:
            // When a DrawDiffers fault has no `need`, it is reported as a tile draw.
            switch (r.need.value_or(Draw::Tile)) {
                case Draw::GameID:
                    return stepText(r) + "的棋盘编号不是这一天的挑战发出的。";
                case Draw::Tile:
                    return stepText(r) + "落下的新泡泡不是这一天的挑战发出的。";
                case Draw::Shuffle:
                    return stepText(r) + "内盘重组抽到的位置不是这一天的挑战发出的。";
            }
            break;
    }
    // This is reached for None and for any case that breaks out of its switch.
    return "对局记录无法复盘。";
}

// The first value in which the replayed game and the record differ, in words; nothing
// when they agree.
std::optional<std::string> difference(const GameState& g, const RecordValues& v) {
    // Each value is compared as text, with the doubles passed through formatDouble, so two doubles
    // match when their formatted forms match. The list order decides which difference is reported
    // first.
    const struct {
        const char* name;
        std::string replayed, recorded;
    } values[] = {
        {"棋盘编号", g.gameID, v.gameID},
        {"游戏状态", g.gameState, v.gameState},
        {"关", std::to_string(g.levelNo), std::to_string(v.levelNo)},
        {"轮", std::to_string(g.roundNo), std::to_string(v.roundNo)},
        {"消掉的泡泡", std::to_string(g.tilesCleared), std::to_string(v.tilesCleared)},
        {"总分", std::to_string(g.totalScore), std::to_string(v.totalScore)},
        {"分", std::to_string(g.moveScore), std::to_string(v.moveScore)},
        {"奖", std::to_string(g.bonusScore), std::to_string(v.bonusScore)},
        {"过关进度", formatDouble(g.levelProgress), formatDouble(v.levelProgress)},
        {"计时", formatDouble(g.clockValue), formatDouble(v.clockValue)},
        {"转动与重组次数", std::to_string(g.ringMoves), std::to_string(v.ringMoves)},
    };
    for (const auto& value : values)
        if (value.replayed != value.recorded)
            return std::string(value.name) + "复盘为" + value.replayed + "，成绩中为" +
                   value.recorded;
    // Board fields are numbered 1 to 49 and mapped by boardFieldX/boardFieldY to `g.board[x][y]`.
    // The message names row y and column x. Only the first field that differs is reported.
    for (int i = 1; i <= 49; ++i) {
        const int x = boardFieldX(i);
        const int y = boardFieldY(i);
        if (g.board[x][y] != v.boardCells[i])
            return "棋盘第" + std::to_string(y) + "行第" + std::to_string(x) + "列复盘为“" +
                   g.board[x][y] + "”，成绩中为“" + v.boardCells[i] + "”";
    }
    return std::nullopt;
}

}  // namespace

RecordReplay replayRecord(const RecordValues& values, const ExtraPiece& log,
                          const std::optional<DailyChallenge>& challenge) {
    RecordReplay result;
    // With no log, the result stays NoLog with an empty reason.
    if (!log.present) return result;
    result.verdict = ReplayVerdict::Refused;
    // A log piece that is present but has no value is refused without a replay.
    if (!log.value) {
        result.reason = "对局记录无法读取。";
        return result;
    }
    const ReplayResult replay = replayGame(values.gameMode, *log.value, challenge);
    if (replay.fault != ReplayFault::None) {
        result.reason = faultText(replay);
    } else if (const auto differs = difference(replay.state, values)) {
        result.reason = "复盘结果与成绩不符：" + *differs + "。";
    } else {
        result.verdict = ReplayVerdict::Verified;
    }
    return result;
}

}  // namespace qob
