#include "Rng.h"

#include <bit>
#include <utility>

namespace qob {

namespace {

// The amount added to the state by every next().
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

}  // namespace

std::uint64_t mix64(std::uint64_t z) {
    // Each step xors the word with its own upper bits, then multiplies by an odd constant. Both
    // steps can be undone, so distinct inputs keep distinct outputs.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

Rng::Rng(Clock clock) : clock_(std::move(clock)) {
    setState(kGolden);
}

void Rng::setState(std::uint64_t state) {
    state_ = state;
    // The top 24 bits as a fraction: exact in single precision and always below 1.
    current_ = static_cast<float>(mix64(state_) >> 40) * (1.0f / 16777216.0f);
}

void Rng::reseedFromClock() {
    setState(mix64(state_ ^ clock_()));
}

void Rng::reseed(double x) {
    // Adding 0.0 turns -0.0 into +0.0, so both zeros give the same bit pattern and the same draws.
    setState(mix64(std::bit_cast<std::uint64_t>(x + 0.0)));
}

float Rng::next() {
    setState(state_ + kGolden);
    return current_;
}

float Rng::draw(double a) {
    // Zero or a negative a repeats the current value and leaves the state as it is.
    return a > 0 ? next() : current_;
}

}  // namespace qob
