/*
 * Converts between DateTime and system clock moments and does calendar arithmetic through
 * <chrono>'s civil days. Seconds and UTC moments come from plain arithmetic on days since 1970.
 * Local time goes through localtime_r and so follows the process's TZ. The text form and its
 * reader give a fixed-width layout that the database keeps.
 */
#include "SiteTime.h"

#include <cstdio>
#include <ctime>

namespace qob::site {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

sys_days dayOf(const DateTime& t) {
    return sys_days{std::chrono::year{t.year} / t.month / t.day};
}

DateTime fromTm(const std::tm& tm) {
    // tm counts years from 1900 and months from 0.
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

// Days since the epoch times 86400 plus the time of day. 1970-01-02 00:00:01 gives 1·86400 + 1 =
// 86401, and dates before 1970 give negative counts.
std::int64_t secondsOf(const DateTime& t) {
    return static_cast<std::int64_t>(dayOf(t).time_since_epoch().count()) * 86400 + t.hour * 3600 +
           t.minute * 60 + t.second;
}

DateTime utcDateTime(TimePoint t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    return fromTm(tm);
}

DateTime localDateTime(TimePoint t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&s, &tm);
    return fromTm(tm);
}

std::string sortableText(const DateTime& t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::optional<DateTime> parseSortable(std::string_view text) {
    // Only the exact 19-character layout with a space at index 10 is read.
    if (text.size() != 19 || text[10] != ' ') return std::nullopt;
    std::optional<DateTime> t = DateTime::parseDay(text.substr(0, 10));
    int h = 0, m = 0, s = 0;
    char tail = 0;
    const std::string clock(text.substr(11));
    // sscanf returning 4 means a character followed the seconds, so exactly 3 is required. Each
    // field is range-checked.
    if (!t || std::sscanf(clock.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3 || h > 23 ||
        m > 59 || s > 59)
        return std::nullopt;
    t->hour = h;
    t->minute = m;
    t->second = s;
    return t;
}

TimePoint utcMoment(const DateTime& t) {
    return TimePoint{std::chrono::seconds{secondsOf(t)}};
}

DateTime addDays(const DateTime& t, int n) {
    // Going through sys_days rolls months and years over. 2024-02-28 plus 1 gives 2024-02-29, and
    // 2024-12-31 plus 1 gives 2025-01-01.
    const std::chrono::year_month_day ymd{dayOf(t) + days{n}};
    return DateTime{static_cast<int>(ymd.year()),
                    static_cast<int>(static_cast<unsigned>(ymd.month())),
                    static_cast<int>(static_cast<unsigned>(ymd.day())),
                    t.hour,
                    t.minute,
                    t.second};
}

DateTime startOfDay(const DateTime& t) {
    return DateTime{t.year, t.month, t.day, 0, 0, 0};
}

DateTime startOfWeek(const DateTime& t) {
    const std::chrono::weekday weekday{dayOf(t)};
    // c_encoding counts Sunday as 0, so (c + 6) % 7 is the number of days since Monday. Monday
    // gives 0, Wednesday gives (3 + 6) % 7 = 2 and Sunday gives 6.
    return startOfDay(addDays(t, -static_cast<int>((weekday.c_encoding() + 6) % 7)));
}

}  // namespace qob::site
