#pragma once
// The counts that give a record's place without counting the records above it. Every
// score falls in a band: its number of decimal digits and its first digit (1000–1999 is
// one band, 9000–9999 another), so that the 2^31 scores make at most a hundred bands. The
// database keeps how many records of each scope (a mode, or a day's challenge) lie in
// each band, counted in the transaction that stores the record (score_bands). A place is
// then the records of the bands above, read from those hundred counts, and the better
// ones of its own band, counted along the ranking's index up to a bound: exact whenever
// that count stays under the bound, and otherwise given as a share, 前 12%.

#include <cstdint>
#include <string>

namespace qob::site {

// The most records of its own band that a place counts; beyond it the place is a share.
inline constexpr std::int64_t kBandCountLimit = 2000;

int scoreBand(std::int32_t totalScore);
// The largest score of a band.
std::int32_t bandTop(int band);

// The band of total_score in SQL, the same for SQLite and PostgreSQL.
extern const char* const kScoreBandSql;

// The scopes of the counts: a mode ("game", "sport", "lim"), or a day's challenge.
std::string dayScope(const std::string& challengeDay);

// A record's place: exact, or the share of its scope that it is within.
struct Placing {
    std::int64_t rank = 0;  // 0 when only the share is known
    int topPercent = 0;     // when rank is 0: the record is among the best topPercent %
};

// The place from the counts: `above` records in the bands above, `inBand` in its own,
// `total` in its scope, and `better` of its own band found better than it, counted up to
// kBandCountLimit.
Placing placingOf(std::int64_t above, std::int64_t inBand, std::int64_t total, std::int64_t better);

}  // namespace qob::site
