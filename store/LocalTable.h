#pragma once
// The player's own table of finished games, kept on this computer (本机成绩): for each
// mode the ten best games, how many games ended and their average, and the best game
// of each of the last days. Only games that the rules ended go in; the table claims
// nothing and is no record. Where it is kept is the window's business.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DateTime.h"

namespace qob {

inline constexpr std::size_t kLocalBest = 10;  // games listed per mode
inline constexpr int kLocalWeekDays = 7;       // the days "this week" looks back on, today too

// One game that ended, as the table lists it.
struct LocalEntry {
    std::string playerName;  // as a record keeps it; empty when none was ever given
    std::int32_t totalScore = 0;
    std::int32_t levelNo = 0;  // 关, what a "sport" game reached
    std::int32_t roundNo = 0;  // 轮, the moves of a "game" or "lim" game
    std::int32_t tilesCleared = 0;
    DateTime endTime;  // when the game ended

    friend bool operator==(const LocalEntry&, const LocalEntry&) = default;
};

// The best total of one day on which a game ended.
struct LocalDayBest {
    DateTime day;  // midnight of that day
    std::int32_t totalScore = 0;

    friend bool operator==(const LocalDayBest&, const LocalDayBest&) = default;
};

struct LocalModeTable {
    std::vector<LocalEntry> best;  // best first, at most kLocalBest
    std::int64_t gamesPlayed = 0;
    std::int64_t scoreSum = 0;  // of every game played
    // Oldest first, one for each day with a game among the kLocalWeekDays days that end
    // with the latest of them; older days are dropped.
    std::vector<LocalDayBest> recentDays;

    friend bool operator==(const LocalModeTable&, const LocalModeTable&) = default;
};

class LocalTable {
  public:
    // The modes the table keeps, in the order it shows them.
    static constexpr std::array<const char*, 3> kModes = {"game", "sport", "lim"};
    static bool keepsMode(std::string_view gameMode);

    // Enters a game that ended in gameMode; its place among the best (1 for the best) or
    // 0 when it is not among them, or when the table keeps no such mode. Of equal totals
    // the earlier game stays ahead.
    int enter(std::string_view gameMode, const LocalEntry& entry);

    // The table of a mode the table keeps (an empty one for any other).
    const LocalModeTable& mode(std::string_view gameMode) const;
    LocalModeTable& mode(std::string_view gameMode);

    // The average total of the games played; nothing before the first.
    std::optional<double> average(std::string_view gameMode) const;
    // The best total of the kLocalWeekDays days up to and including today's date; nothing
    // when no game ended in them.
    std::optional<std::int32_t> bestOfWeek(std::string_view gameMode, const DateTime& today) const;

    // The name the player typed last in a save box, kept with the table.
    std::string playerName;

    friend bool operator==(const LocalTable&, const LocalTable&) = default;

  private:
    std::array<LocalModeTable, kModes.size()> modes_;
    LocalModeTable none_;
};

// Days since 1970-1-1 of a date's day (negative before it).
std::int64_t dayNumber(const DateTime& when);

}  // namespace qob
