#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvane::mastodon {

// Proof Key for Code Exchange (RFC 7636), S256 only: the verifier stays in the app until the code
// is exchanged; the authorize address carries only its challenge.
struct Pkce {
    static constexpr std::size_t MIN_LENGTH = 43, MAX_LENGTH = 128, DEFAULT_LENGTH = 64;

    std::string verifier;
    std::string challenge;

    // A fresh verifier of `length` characters (clamped to 43–128) of the unreserved alphabet, each
    // drawn uniformly from libsodium's generator, and its challenge.
    static Pkce generate(std::size_t length = DEFAULT_LENGTH);

    // BASE64URL(SHA-256(verifier)) without padding.
    static std::string challengeOf(std::string_view verifier);
};

}  // namespace halvane::mastodon
