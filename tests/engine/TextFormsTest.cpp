/*
 * Checks the text forms the engine writes and reads: doubles to 15 significant digits in any C
 * locale, half-to-even rounding and saturating addition on int32, strict integer and double
 * parsing, whole UTF-8 characters, and DateTime's fixed text form. The parsers give an empty
 * result for any text outside the exact forms, and the loops of bad inputs test those texts one by
 * one.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "DateTime.h"
#include "TextForms.h"

namespace qob {
namespace {

constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin = std::numeric_limits<std::int32_t>::min();

TEST(TextForms, DoublesHaveFifteenDigitsAndNoTrailingZeros) {
    // As doubles, 0.6 + 0.6 and 0.1 + 0.2 are not exactly 1.2 and 0.3, and 15 digits round the
    // error away; -0.0 is written without its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.6 + 0.6, "1.2"},
        {100.0 / 15, "6.66666666666667"},
        {100, "100"},
        {3.5, "3.5"},
        {-2.25, "-2.25"},
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {95.999999999999986, "96"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDouble(c.value), c.text) << c.value;
}

TEST(TextForms, DoublesAreWrittenTheSameInEveryLocale) {
    // Qt sets the C library's locale from the player's settings; a decimal comma
    // there must not reach a record.
#ifdef _WIN32
    const char* const commaLocale = "German_Germany.1252";
#else
    const char* const commaLocale = "de_DE.UTF-8";
#endif
    // Saved so the locale is restored before any assertion, since a failing ASSERT would otherwise
    // leave the comma locale in place for later tests.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, commaLocale))
        GTEST_SKIP() << "no " << commaLocale << " locale here";
    // Read while the comma locale is active, to prove the formatting really ran under a decimal
    // comma.
    const std::string comma = std::localeconv()->decimal_point;
    const std::string texts[] = {formatDouble(100.0 / 15), formatDouble(1e20),
                                 formatDouble(1.5e-7)};
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_EQ(comma, ",") << commaLocale;
    EXPECT_EQ(texts[0], "6.66666666666667");
    // Exponents are written with a capital E, a sign and at least two digits.
    EXPECT_EQ(texts[1], "1E+20");
    EXPECT_EQ(texts[2], "1.5E-07");
}

TEST(TextForms, DoubleTextReadsBackToTheSameText) {
    for (double v : {0.6, 100.0 / 15, 1e-5, 123456.789, -7.5, 1e20, 2.0 / 3}) {
        const auto back = parseDouble(formatDouble(v));
        ASSERT_TRUE(back) << formatDouble(v);
        // Compared as text, since 15 digits need not restore 2/3 exactly but must write the same
        // text again.
        EXPECT_EQ(formatDouble(*back), formatDouble(v));
    }
}

TEST(TextForms, RoundingGoesHalfToEvenAndStopsAtTheRange) {
    // Halves go to the even neighbour (36.5 → 36, 37.5 → 38), and anything beyond int32, infinity
    // included, clamps to its ends.
    const struct {
        double value;
        std::int32_t rounded;
    } cases[] = {
        {36.5, 36},   {37.5, 38},     {-0.5, 0},
        {-1.5, -2},   {2420.0, 2420}, {0.49999, 0},
        {1e12, kMax}, {-1e12, kMin},  {std::numeric_limits<double>::infinity(), kMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundToInt32(c.value), c.rounded) << c.value;
}

TEST(TextForms, SaturatingAddStopsAtTheEnds) {
    EXPECT_EQ(saturatingAdd(5, 7), 12);
    EXPECT_EQ(saturatingAdd(kMax - 1, 5), kMax);
    EXPECT_EQ(saturatingAdd(kMin + 1, -5), kMin);
}

TEST(TextForms, IntegersParseStrictly) {
    EXPECT_EQ(parseInt32("0"), 0);
    EXPECT_EQ(parseInt32("-5"), -5);
    EXPECT_EQ(parseInt32("2147483647"), kMax);
    EXPECT_EQ(parseInt32("-2147483648"), kMin);
    // Refused: empty text, a lone or doubled or plus sign, one past the maximum, surrounding
    // spaces, fractions and trailing letters.
    for (const char* bad : {"", "-", "2147483648", " 1", "1 ", "+1", "1.0", "abc", "1x", "--1"})
        EXPECT_FALSE(parseInt32(bad)) << '"' << bad << '"';
}

TEST(TextForms, DoublesParseStrictly) {
    EXPECT_EQ(parseDouble("6.66666666666667"), 6.66666666666667);
    EXPECT_EQ(parseDouble("-3"), -3.0);
    for (const char* bad : {"", "inf", "nan", "-inf", "0x1p3", " 1", "1 ", "+1", "1,5", "1e999"})
        EXPECT_FALSE(parseDouble(bad)) << '"' << bad << '"';
}

TEST(TextForms, FirstCharacterKeepsWholeCharacters) {
    EXPECT_EQ(firstCharacter("312"), "3");
    EXPECT_EQ(firstCharacter(""), "");
    // 中 takes three bytes in UTF-8, so the character is kept whole; characterCount gives 3 for the
    // seven bytes of "中文1".
    EXPECT_EQ(firstCharacter("中文"), "中");
    EXPECT_EQ(characterCount("中文1"), 3u);
}

TEST(DateTimeText, WritesTheFixedForm) {
    // Month, day and hour have no leading zero, while minutes and seconds always have two digits.
    EXPECT_EQ((DateTime{2005, 6, 1, 10, 4, 31}.toText()), "2005-6-1 10:04:31");
    EXPECT_EQ((DateTime{2026, 12, 10, 0, 0, 1}.toText()), "2026-12-10 0:00:01");
    EXPECT_EQ(DateTime{}.toText(), "0");
}

TEST(DateTimeText, ParsesOnlyTheFixedFormOfRealMoments) {
    const DateTime t{2004, 2, 29, 23, 59, 59};
    // A leap day survives toText and parse; parse also accepts a two-digit zero hour.
    EXPECT_EQ(DateTime::parse(t.toText()), t);
    EXPECT_EQ(DateTime::parse("2005-6-1 00:00:01")->hour, 0);  // the version date of records
    // Refused: a padded month, a one-digit minute, 29 February in a non-leap year, hour 24, extra
    // spaces, month 13, 31 June, a two-digit year, second 60, and slashes.
    for (const char* bad :
         {"", "0", "2005-06-01 10:04:31", "2005-6-1 10:4:31", "2005-2-29 1:00:00",
          "2005-6-1 24:00:00", "2005-6-1  10:04:31", "2005-6-1 10:04:31 ", "2005-13-1 1:00:00",
          "2005-6-31 1:00:00", "05-6-1 1:00:00", "2005-6-1 1:00:60", "2005/6/1 1:00:00"})
        EXPECT_FALSE(DateTime::parse(bad)) << '"' << bad << '"';
}

TEST(DateTimeText, TimeOfDayIsAFractionOfTheDay) {
    EXPECT_EQ((DateTime{2005, 6, 1, 0, 0, 0}.timeOfDayFraction()), 0.0);
    EXPECT_DOUBLE_EQ((DateTime{2005, 6, 1, 12, 0, 0}.timeOfDayFraction()), 0.5);
}

}  // namespace
}  // namespace qob
