/*
 * Keeps the player's own table of finished games for each mode that LocalTable::kModes names.
 * enter folds a game into that mode's running count and sum, its list of per-day bests and its
 * list of best games, and average and bestOfWeek read those back. A mode is found by its position
 * in kModes; any other name maps to none_, a spare empty table, so a caller always gets a table.
 * Dates become day counts through dayNumber for sorting and for the week window.
 */
#include "LocalTable.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace qob {

namespace {

std::size_t modeIndex(std::string_view gameMode) {
    for (std::size_t i = 0; i < LocalTable::kModes.size(); ++i)
        if (gameMode == LocalTable::kModes[i]) return i;
    // One past the last mode stands for a name the table does not keep, which keepsMode and both
    // mode overloads test against.
    return LocalTable::kModes.size();
}

DateTime midnightOf(const DateTime& when) {
    return DateTime{when.year, when.month, when.day, 0, 0, 0};
}

// Clamps at the int64 bounds instead of overflowing, so the game count and the score sum stop at
// the largest value rather than wrapping.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b)
        return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

}  // namespace

std::int64_t dayNumber(const DateTime& when) {
    using namespace std::chrono;
    const year_month_day date{year{when.year}, month{static_cast<unsigned>(when.month)},
                              day{static_cast<unsigned>(when.day)}};
    return sys_days{date}.time_since_epoch().count();
}

bool LocalTable::keepsMode(std::string_view gameMode) {
    return modeIndex(gameMode) < kModes.size();
}

const LocalModeTable& LocalTable::mode(std::string_view gameMode) const {
    const std::size_t i = modeIndex(gameMode);
    return i < modes_.size() ? modes_[i] : none_;
}

LocalModeTable& LocalTable::mode(std::string_view gameMode) {
    const std::size_t i = modeIndex(gameMode);
    if (i < modes_.size()) return modes_[i];
    // Clears the spare table before handing it out, so nothing written through an unknown mode is
    // seen by the next caller.
    none_ = {};
    return none_;
}

int LocalTable::enter(std::string_view gameMode, const LocalEntry& entry) {
    if (!keepsMode(gameMode)) return 0;
    LocalModeTable& t = mode(gameMode);
    t.gamesPlayed = saturatingSum(t.gamesPlayed, 1);
    t.scoreSum = saturatingSum(t.scoreSum, entry.totalScore);

    // Today's best, and only the days of the last week up to the latest game.
    const DateTime day = midnightOf(entry.endTime);
    auto same = std::find_if(t.recentDays.begin(), t.recentDays.end(),
                             [&](const LocalDayBest& d) { return d.day == day; });
    if (same == t.recentDays.end())
        t.recentDays.push_back({day, entry.totalScore});
    else
        same->totalScore = std::max(same->totalScore, entry.totalScore);
    // Sorting by day number keeps recentDays oldest first, so back() is the latest day even when a
    // game from an earlier day is entered later.
    std::sort(t.recentDays.begin(), t.recentDays.end(),
              [](const LocalDayBest& a, const LocalDayBest& b) {
                  return dayNumber(a.day) < dayNumber(b.day);
              });
    const std::int64_t latest = dayNumber(t.recentDays.back().day);
    std::erase_if(t.recentDays, [&](const LocalDayBest& d) {
        // With the latest day at 100 and kLocalWeekDays at 7, days up to 93 go, keeping 94 to 100.
        return dayNumber(d.day) <= latest - kLocalWeekDays;
    });

    // The new game goes before the first strictly lower total, so equal totals already listed stay
    // ahead of it; a place of 10 or more is not among the best.
    const auto place = std::find_if(t.best.begin(), t.best.end(), [&](const LocalEntry& e) {
        return e.totalScore < entry.totalScore;
    });
    const auto index = static_cast<std::size_t>(place - t.best.begin());
    if (index >= kLocalBest) return 0;
    t.best.insert(place, entry);
    // Trims the list back to kLocalBest, so the game pushed to eleventh place drops out.
    if (t.best.size() > kLocalBest) t.best.resize(kLocalBest);
    return static_cast<int>(index) + 1;
}

std::optional<double> LocalTable::average(std::string_view gameMode) const {
    const LocalModeTable& t = mode(gameMode);
    if (t.gamesPlayed <= 0) return std::nullopt;
    return static_cast<double>(t.scoreSum) / static_cast<double>(t.gamesPlayed);
}

std::optional<std::int32_t> LocalTable::bestOfWeek(std::string_view gameMode,
                                                   const DateTime& today) const {
    const std::int64_t last = dayNumber(today);
    std::optional<std::int32_t> best;
    for (const LocalDayBest& d : mode(gameMode).recentDays) {
        const std::int64_t n = dayNumber(d.day);
        // Skips days after today and days older than the week; with today at 100, only days 94 to
        // 100 count.
        if (n > last || n <= last - kLocalWeekDays) continue;
        if (!best || d.totalScore > *best) best = d.totalScore;
    }
    return best;
}

}  // namespace qob
