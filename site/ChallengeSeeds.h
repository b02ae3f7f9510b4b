#pragma once
// The daily challenge's seeds. The site holds a key of its own, made at random the first
// time it starts and kept in its database, so that every instance on that database
// agrees; the seed of a day is the key's HMAC-SHA-256 of the day's date. Nobody who does
// not hold the key can tell a day's seed before the site shows it.

#include <string>

#include "DailyChallenge.h"

namespace qob::site {

// A new key: 32 random bytes from the system's generator, in hexadecimal. Throws
// std::runtime_error when the generator fails.
std::string newChallengeKey();

// The challenge of a day ("YYYY-MM-DD", a date that exists) under a key from
// newChallengeKey.
DailyChallenge challengeOfDay(const std::string& key, const std::string& day);

}  // namespace qob::site
