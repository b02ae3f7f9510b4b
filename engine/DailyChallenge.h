#pragma once
// 每日挑战: one 限次模式 game a day that every player plays on the same draws. The game's
// website makes the day's seed (`challengeSeed`), which nobody knows before the day
// begins. In a challenge, every reading of the clock that the generator reseeds from is
// the next number of a sequence fixed by the seed, and the boards' identifiers come from
// the seed too: the same clicks on the same day give the same game, and the website can
// play a published game again on draws it made itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qob {

class DailyChallenge {
  public:
    static constexpr std::size_t kSeedDigits = 64;  // the seed's text: 256 bits in hexadecimal

    // The website's forms: the day "YYYY-MM-DD" (a date that exists) and the seed, 64
    // hexadecimal digits; nothing for anything else.
    static std::optional<DailyChallenge> from(std::string_view day, std::string_view seedText);

    const std::string& day() const { return day_; }
    std::string seedText() const;

    // What the generator reads where it would read the clock: the next number of the
    // day's sequence.
    std::uint64_t nextReading() { return reading(readings_++); }
    // The identifier ("1".."999999") of the next board dealt: the first board of the
    // challenge, then one for each deal thrown away for having no move.
    std::string nextGameID();

  private:
    std::uint64_t reading(std::uint64_t n) const;

    std::string day_;
    std::array<std::uint64_t, 4> challengeSeed_{};
    std::uint64_t readings_ = 0;
    std::uint64_t deals_ = 0;
};

}  // namespace qob
