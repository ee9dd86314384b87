#pragma once

#include <string>
#include <string_view>

namespace halvane::mastodon {

// What the sign-in's redirect said.
struct AuthorizationRedirect {
    enum class Outcome {
        NotRedirect,  // another address: the web view goes on
        Code,         // `code` holds the authorization code
        Refused,      // the user said no (error=access_denied)
        Failed,       // the server reported another error; `message` says which
        Forged,       // state missing, wrong, or repeated with another value: not this sign-in's answer
    };
    Outcome outcome = Outcome::NotRedirect;
    std::string code;
    std::string message;  // one line for the user, for every outcome but NotRedirect and Code
};

// One sign-in attempt's `state`: a random value the authorize address carries and its redirect must
// bring back, so an answer meant for another attempt (or forged) is refused.
class OAuthState {
public:
    // 32 random bytes from libsodium, base64url without padding (43 characters).
    static OAuthState generate();
    explicit OAuthState(std::string value) : value_(std::move(value)) {}

    const std::string& value() const { return value_; }

    // `server`/oauth/authorize with response_type=code, client_id, redirect_uri, scope, state,
    // code_challenge and code_challenge_method=S256, every value percent-encoded. `server` is an
    // origin ("https://host[:port]"), as ServerAddress gives it.
    std::string authorizeURL(std::string_view server, std::string_view clientID, std::string_view redirectURI,
                             std::string_view scopes, std::string_view codeChallenge) const;

    // Reads an address the web view is about to open. It is the redirect when its scheme, host,
    // port and path are those of `redirectURI` (the query aside; the fragment is ignored); then its
    // query's `state` must be this one (compared in constant time) before `code` or `error` counts.
    AuthorizationRedirect readRedirect(std::string_view url, std::string_view redirectURI) const;

private:
    std::string value_;
};

}  // namespace halvane::mastodon
