/*
 * Makes the PKCE pair for a sign-in: a random verifier, and the challenge derived from it by
 * hashing and encoding. Both come from one call, so they match.
 */
#include "service/mastodon/Pkce.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace halvane::mastodon {
namespace {

constexpr std::string_view UNRESERVED = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

}  // namespace

Pkce Pkce::generate(std::size_t length) {
    // Must come before the random draws. libsodium returns 1 when already initialised, so only a
    // negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    length = std::clamp(length, MIN_LENGTH, MAX_LENGTH);
    Pkce pkce;
    pkce.verifier.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        pkce.verifier += UNRESERVED[randombytes_uniform(static_cast<std::uint32_t>(UNRESERVED.size()))];
    pkce.challenge = challengeOf(pkce.verifier);
    return pkce;
}

std::string Pkce::challengeOf(std::string_view verifier) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string encoded(sodium_base64_ENCODED_LEN(sizeof hash, variant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), hash, sizeof hash, variant);
    // The macro counts the terminating zero: 32 hash bytes need 44, of which 43 are text.
    encoded.resize(std::char_traits<char>::length(encoded.c_str()));
    return encoded;
}

}  // namespace halvane::mastodon
