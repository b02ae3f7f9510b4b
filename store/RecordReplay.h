#pragma once
// A score record checked against the log of its game: the rules play the log again
// and must end exactly in the game the record holds.

#include <optional>
#include <string>
#include <string_view>

#include "DailyChallenge.h"
#include "RecordCodec.h"
#include "RecordExtras.h"

namespace qob {

enum class ReplayVerdict {
    NoLog,     // the record carries no log (an older writer, or a game that outgrew it)
    Verified,  // the log replays to the record's game (with a challenge: on its draws)
    Refused,   // the log does not
};

struct RecordReplay {
    ReplayVerdict verdict = ReplayVerdict::NoLog;
    std::string reason;  // when refused: why, in words for the player
};

// values: the record's own fields; log: its log piece. With a challenge, the record's
// game is that day's challenge, and every outcome in its log must be one the
// challenge's draws give.
RecordReplay replayRecord(const RecordValues& values, const ExtraPiece& log,
                          const std::optional<DailyChallenge>& challenge = std::nullopt);

}  // namespace qob
