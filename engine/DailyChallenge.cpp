/*
 * Turns the website's day and 64-digit seed into four 64-bit words, writes them back as lowercase
 * hex, and derives two counter-indexed streams from them: words 0 and 1 key the clock readings,
 * and words 2 and 3 key the board identifiers. Each value depends only on its key, salt and
 * counter, so readings_ and deals_ alone decide what comes next.
 */
#include "DailyChallenge.h"

#include "DateTime.h"
#include "GameLog.h"
#include "Rng.h"

namespace qob {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

// Accepts both letter cases and returns -1 for anything else, which makes from() reject the seed;
// seedText() always writes lowercase.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The n-th value of the stream keyed by two words of the seed.
std::uint64_t stream(std::uint64_t key, std::uint64_t salt, std::uint64_t n) {
    // The counter is offset by one and multiplied modulo 2^64, so n = 0 still moves the salt.
    return mix64(key + mix64(salt + (n + 1) * kGolden));
}

}  // namespace

std::optional<DailyChallenge> DailyChallenge::from(std::string_view day,
                                                   std::string_view seedText) {
    // The length is checked first, so the loop below never reads past seedText.
    if (!DateTime::parseDay(day) || seedText.size() != kSeedDigits) return std::nullopt;
    DailyChallenge challenge;
    challenge.day_ = std::string(day);
    for (std::size_t i = 0; i < kSeedDigits; ++i) {
        const int v = hexValue(seedText[i]);
        if (v < 0) return std::nullopt;
        // Digits 0..15 fill word 0, 16..31 fill word 1, and so on, first digit most significant;
        // sixteen 4-bit shifts fill a zeroed word exactly.
        std::uint64_t& word = challenge.challengeSeed_[i / 16];
        word = word << 4 | static_cast<std::uint64_t>(v);
    }
    return challenge;
}

std::string DailyChallenge::seedText() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint64_t word : challengeSeed_)
        for (int shift = 60; shift >= 0; shift -= 4)
            text += kHex[(word >> shift) & 0xF];
    return text;
}

std::uint64_t DailyChallenge::reading(std::uint64_t n) const {
    return stream(challengeSeed_[0], challengeSeed_[1], n);
}

std::string DailyChallenge::nextGameID() {
    const std::uint64_t r = stream(challengeSeed_[2], challengeSeed_[3], deals_++);
    // The modulo gives 0..kLargestGameID-1, and the +1 makes it start at 1; the first deal uses n
    // = 0.
    return std::to_string(1 + r % kLargestGameID);
}

}  // namespace qob
