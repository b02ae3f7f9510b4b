/*
 * Reads a game log one character position at a time. nextStep turns the next character into a
 * click, ring action or clock tick. take, called by the rules through DrawSource, consumes the
 * outcome they draw next: a game identifier, a tile or a shuffle place. Both share the read
 * position at_ and one error slot. Once either records an error, nextStep yields nothing and take
 * hands back the drawn outcome, so the rules can finish while the first fault's place and need are
 * kept.
 */
#include "GameLogReader.h"

namespace qob {

GameLogReader::GameLogReader(std::string_view text) : text_(text) {}

void GameLogReader::fail(Error error, std::optional<Draw> need) {
    // Only the first error is kept; later failures leave error_, errorAt_ and errorNeed_ as they
    // were.
    if (error_ != Error::None) return;
    error_ = error;
    errorAt_ = at_;
    errorNeed_ = need;
}

std::optional<GameLogReader::Step> GameLogReader::nextStep() {
    if (error_ != Error::None || atEnd()) return std::nullopt;
    // Recorded before reading so a replay can point at the step's first character even when the
    // step is refused later.
    stepAt_ = at_;
    const char symbol = text_[at_];
    const int value = logSymbolValue(symbol);
    // at_ moves past the character only when it is a known step, so on Unexpected errorAt() is the
    // offending character itself.
    Step step{Action::Click};
    if (value >= 0 && value <= 48)
        step.imageNum = value;
    else if (symbol == kLogRotation)
        step.action = Action::Rotation;
    else if (symbol == kLogReshuffle)
        step.action = Action::Reshuffle;
    else if (symbol == kLogTick)
        step.action = Action::Tick;
    else {
        fail(Error::Unexpected, std::nullopt);
        return std::nullopt;
    }
    ++at_;
    return step;
}

std::string GameLogReader::take(Draw draw, const std::string& drawn) {
    if (stopped_ || error_ != Error::None) return drawn;
    // A game identifier spans kGameIDSymbols characters; a tile or a shuffle place takes one.
    const std::size_t need = draw == Draw::GameID ? kGameIDSymbols : 1;
    if (text_.size() - at_ < need) {
        fail(Error::Missing, draw);
        return drawn;
    }
    int value = -1;
    switch (draw) {
        case Draw::GameID: {
            int id = 0;
            for (std::size_t k = 0; k < need && id >= 0; ++k) {
                const int v = logSymbolValue(text_[at_ + k]);
                // Symbols are base-64 digits, most significant first: two symbols of values 1 and
                // 2 give 1 * 64 + 2 = 66. An invalid symbol sets id to -1, which also ends the
                // loop.
                id = v < 0 ? -1 : id * 64 + v;
            }
            if (id >= 1 && id <= kLargestGameID) value = id;
            break;
        }
        case Draw::Tile:
            // Tiles are logged as plain digits '1'..'7', not as log symbols.
            if (text_[at_] >= '1' && text_[at_] <= '7') value = text_[at_] - '0';
            break;
        case Draw::Shuffle: {
            const int v = logSymbolValue(text_[at_]);
            // A symbol of value 0 stands for place 1, so the places run 1..kShufflePlaces.
            if (v >= 0 && v < kShufflePlaces) value = v + 1;
            break;
        }
    }
    if (value < 0) {
        fail(Error::Unexpected, draw);
        return drawn;
    }
    std::string logged = std::to_string(value);
    // Compared as text, so the drawn outcome must be in the same decimal form std::to_string
    // gives.
    if (checkDraws_ && logged != drawn) {
        fail(Error::Differs, draw);
        return drawn;
    }
    at_ += need;
    return logged;
}

}  // namespace qob
