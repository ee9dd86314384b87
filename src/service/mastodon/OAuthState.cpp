/*
 * Makes the random state of a sign-in, puts it into the authorize address and judges the address
 * that comes back. readRedirect() first compares endpoints, then has readQuery() collect the
 * parameters, and looks at the error or the code after the state has matched. The same OAuthState
 * object must therefore serve both authorizeURL() and readRedirect() of one attempt.
 */
#include "service/mastodon/OAuthState.h"

#include "runtime/net/UrlEncoding.h"
#include "service/mastodon/Utf8.h"

#include <sodium.h>

#include <optional>
#include <stdexcept>

namespace halvane::mastodon {
namespace {

constexpr std::size_t LONGEST_MESSAGE = 200;

std::string_view withoutFragment(std::string_view url) { return url.substr(0, url.find('#')); }

// Lowers ASCII letters up to the first colon; without a colon the text stays unchanged. Host and
// path keep their case.
std::string lowerScheme(std::string_view url) {
    std::string out(url);
    const auto colon = out.find(':');
    const auto end = colon == std::string::npos ? 0 : colon;
    for (std::size_t i = 0; i < end; ++i)
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
    return out;
}

// The address without its query and fragment, scheme lowered: custom schemes
// ("halvane://oauth") compare as written otherwise.
std::string endpoint(std::string_view url) {
    url = withoutFragment(url);
    return lowerScheme(url.substr(0, url.find('?')));
}

struct Query {
    std::optional<std::string> code, state, error, description;
    bool conflicting = false;
};

// The redirect's parameters; a key that comes twice with different values makes the whole answer
// suspect.
Query readQuery(std::string_view url) {
    Query query;
    url = withoutFragment(url);
    const auto question = url.find('?');
    if (question == std::string_view::npos) return query;
    std::string_view rest = url.substr(question + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        const auto equals = pair.find('=');
        // Keys are decoded before they are compared, so a percent-encoded spelling of "state"
        // counts as "state" too. A pair without '=' is a key with an empty value.
        const std::string key = runtime::decodePercent(pair.substr(0, equals));
        std::string value = equals == std::string_view::npos ? "" : runtime::decodePercent(pair.substr(equals + 1));
        std::optional<std::string>* slot = key == "code"                ? &query.code
                                           : key == "state"             ? &query.state
                                           : key == "error"             ? &query.error
                                           : key == "error_description" ? &query.description
                                                                        : nullptr;
        if (slot) {
            // "state=a&state=a" is accepted, "state=a&state=b" sets the flag. The last value is
            // stored, but the flag stays set whatever follows.
            if (*slot && **slot != value) query.conflicting = true;
            *slot = std::move(value);
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return query;
}

}  // namespace

OAuthState OAuthState::generate() {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string encoded(sodium_base64_ENCODED_LEN(sizeof bytes, variant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), bytes, sizeof bytes, variant);
    // The encoded length counts the terminating zero: 44 for 32 bytes. Cutting at the zero leaves
    // the 43 characters that are sent and later compared by size.
    encoded.resize(std::char_traits<char>::length(encoded.c_str()));
    return OAuthState(std::move(encoded));
}

std::string OAuthState::authorizeURL(std::string_view server, std::string_view clientID, std::string_view redirectURI,
                                     std::string_view scopes, std::string_view codeChallenge) const {
    std::string base(server);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return runtime::QueryBuilder(base + "/oauth/authorize")
        .add("response_type", "code")
        .add("client_id", clientID)
        .add("redirect_uri", redirectURI)
        .add("scope", scopes)
        .add("state", value_)
        .add("code_challenge", codeChallenge)
        .add("code_challenge_method", "S256")
        .str();
}

AuthorizationRedirect OAuthState::readRedirect(std::string_view url, std::string_view redirectURI) const {
    using Outcome = AuthorizationRedirect::Outcome;
    // The default result is NotRedirect, so an empty redirectURI matches no address.
    if (redirectURI.empty() || endpoint(url) != endpoint(redirectURI)) return {};
    const Query query = readQuery(url);
    // Sizes are compared first because sodium_memcmp reads value_.size() bytes from both sides. An
    // empty value_ is refused, or an empty "state=" would match it.
    const bool stateMatches = query.state && query.state->size() == value_.size() && !value_.empty() &&
                              sodium_memcmp(query.state->data(), value_.data(), value_.size()) == 0;
    // Decided before error and code are read, so a message from an answer that is not ours is not
    // shown to the user.
    if (query.conflicting || !stateMatches)
        return {Outcome::Forged, "", "The sign-in answer did not belong to this sign-in. Please try again."};
    // An error outranks a code if the answer carries both.
    if (query.error) {
        if (*query.error == "access_denied") return {Outcome::Refused, "", "Sign-in was cancelled."};
        // The description is the server's own text, so it is made one line and limited in length;
        // when missing or empty, the error's short name stands in.
        const std::string detail = utf8::singleLine(
            query.description && !query.description->empty() ? *query.description : *query.error, LONGEST_MESSAGE);
        return {Outcome::Failed, "", "The server refused the sign-in: " + detail};
    }
    if (!query.code || query.code->empty())
        return {Outcome::Failed, "", "The server's answer held no authorization code."};
    return {Outcome::Code, *query.code, ""};
}

}  // namespace halvane::mastodon
