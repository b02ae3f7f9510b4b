/*
 * Formats and parses the two text forms of DateTime: the full moment, with month, day and hour
 * unpadded, and the zero-padded day alone. Parsing walks a string_view forward with takeNumber and
 * takeChar, which consume text only when they succeed, demands that nothing is left over, and then
 * checks the calendar with dateExists.
 */
#include "DateTime.h"

#include <charconv>
#include <cstdio>

namespace qob {

namespace {

bool isLeapYear(int y) {
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; dateExists checks the month before it calls this.
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Reads an unsigned decimal number of minDigits..maxDigits digits from the front
// of text; a number of two or more digits must not start with 0 unless minDigits
// asks for a fixed width.
bool takeNumber(std::string_view& text, int minDigits, int maxDigits, int& out) {
    std::size_t n = 0;
    while (n < text.size() && n < static_cast<std::size_t>(maxDigits) && text[n] >= '0' &&
           text[n] <= '9')
        ++n;
    // The n == 0 test still rejects a missing number if a caller passes minDigits 0.
    if (n < static_cast<std::size_t>(minDigits) || n == 0) return false;
    // With a variable width, "7" passes but "07" fails, so parse takes only the unpadded month,
    // day and hour; a fixed width such as parseDay's (2, 2) needs "07".
    if (minDigits != maxDigits && n > 1 && text[0] == '0') return false;
    // At most four digits are read, so the value always fits in an int.
    std::from_chars(text.data(), text.data() + n, out);
    text.remove_prefix(n);
    return true;
}

bool dateExists(const DateTime& t) {
    return t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month);
}

bool takeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::string DateTime::toText() const {
    // parse cannot read "0" back, because the year needs four digits.
    if (isNull()) return "0";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%d-%d %d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buf;
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
    DateTime t;
    // The year must have exactly four digits, matching %04d, so a year below 1000 is only read
    // zero-padded.
    if (!takeNumber(text, 4, 4, t.year) || !takeChar(text, '-') ||
        !takeNumber(text, 1, 2, t.month) || !takeChar(text, '-') ||
        !takeNumber(text, 1, 2, t.day) || !takeChar(text, ' ') || !takeNumber(text, 1, 2, t.hour) ||
        !takeChar(text, ':') || !takeNumber(text, 2, 2, t.minute) || !takeChar(text, ':') ||
        !takeNumber(text, 2, 2, t.second) || !text.empty())
        return std::nullopt;
    if (!dateExists(t) || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::string DateTime::dayText() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::optional<DateTime> DateTime::parseDay(std::string_view text) {
    DateTime t;
    if (!takeNumber(text, 4, 4, t.year) || !takeChar(text, '-') ||
        !takeNumber(text, 2, 2, t.month) || !takeChar(text, '-') ||
        !takeNumber(text, 2, 2, t.day) || !text.empty())
        return std::nullopt;
    if (!dateExists(t)) return std::nullopt;
    return t;
}

double DateTime::timeOfDayFraction() const {
    // For example, 12:00:00 gives 43200 / 86400 = 0.5, and 23:59:59 gives 86399 / 86400, just
    // under 1.
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace qob
