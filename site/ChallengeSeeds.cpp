/*
 * Derives the daily challenge's seed from a secret key. newChallengeKey draws 32 random bytes and
 * returns them as 64 lowercase hex characters. challengeOfDay computes an HMAC-SHA-256 over a
 * fixed prefix followed by the date, using that hex text as the key, and hands the hex digest to
 * DailyChallenge::from.
 */
#include "ChallengeSeeds.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace qob::site {

namespace {

constexpr std::size_t kKeyBytes = 32;
// What the key signs besides the date, so that the key can never be taken for a signature
// of anything else.
const char* const kSeedPrefix = "qob daily challenge ";

// Writes two lowercase digits per byte, high nibble first. For example, byte 0xA7 becomes "a7",
// and an empty input gives an empty string.
std::string hexOf(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace

std::string newChallengeKey() {
    std::array<unsigned char, kKeyBytes> key{};
    // RAND_bytes returns 1 only on success, so any other result throws rather than handing out the
    // all-zero array.
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("the system's random generator gave no key");
    return hexOf(key.data(), key.size());
}

DailyChallenge challengeOfDay(const std::string& key, const std::string& day) {
    const std::string message = kSeedPrefix + day;
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int size = 0;
    // The key's hex text itself is the HMAC key; it is not decoded back to bytes. The call sets
    // size to the digest length, 32 for SHA-256, so only those bytes are hexed.
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
             &size) == nullptr)
        throw std::runtime_error("HMAC-SHA-256 failed");
    const std::optional<DailyChallenge> challenge =
        DailyChallenge::from(day, hexOf(mac.data(), size));
    // When from gives no value for this day, nothing is returned.
    if (!challenge) throw std::invalid_argument("not a day: " + day);
    return *challenge;
}

}  // namespace qob::site
