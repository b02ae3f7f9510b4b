/*
 * Maps scores to bands and turns a record's band counts into its place. scoreBand and
 * kScoreBandSql must give the same band for the same score, one in C++ and one in SQL.
 */
#include "ScoreBands.h"

#include <algorithm>

namespace qob::site {

const char* const kScoreBandSql =
    "(CASE WHEN total_score <= 0 THEN 0 ELSE length(CAST(total_score AS TEXT)) * 10 + "
    "CAST(substr(CAST(total_score AS TEXT), 1, 1) AS INTEGER) END)";

// The band is the digit count times ten plus the first digit: 1234 has four digits and starts with
// 1, so it falls in band 41.
int scoreBand(std::int32_t totalScore) {
    if (totalScore <= 0) return 0;
    const std::string digits = std::to_string(totalScore);
    return static_cast<int>(digits.size()) * 10 + (digits[0] - '0');
}

// Band 41 gives digits 4, first 1 and unit 1000, so its top is 2 * 1000 - 1 = 1999. The top is
// capped at INT32_MAX.
std::int32_t bandTop(int band) {
    if (band <= 0) return 0;
    const int digits = band / 10;
    const std::int64_t first = band % 10;
    std::int64_t unit = 1;
    for (int k = 1; k < digits; ++k)
        unit *= 10;
    return static_cast<std::int32_t>(std::min<std::int64_t>((first + 1) * unit - 1, INT32_MAX));
}

std::string dayScope(const std::string& challengeDay) {
    return "day " + challengeDay;
}

Placing placingOf(std::int64_t above, std::int64_t inBand, std::int64_t total,
                  std::int64_t better) {
    // The rank is exact while better stays under the bound: above 500 and better 7 give rank 508.
    // Otherwise the share is rounded up: above 500, inBand 3000 and total 10000 give 35%.
    if (better < kBandCountLimit) return Placing{above + better + 1, 0};
    // Within the bands above and its own, of all its scope's records: never put higher
    // than it may be.
    const std::int64_t within = above + std::max(inBand, better + 1);
    const std::int64_t percent =
        (100 * within + std::max<std::int64_t>(total, 1) - 1) / std::max<std::int64_t>(total, 1);
    return Placing{0, static_cast<int>(std::clamp<std::int64_t>(percent, 1, 100))};
}

}  // namespace qob::site
