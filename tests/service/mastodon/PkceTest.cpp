/*
 * Checks the client's side of an OAuth sign-in with PKCE: making the verifier and its challenge,
 * building the authorize address, and judging the address the web view is sent back to. The state
 * ties the last two together, since the value put into the authorize address has to come back
 * unchanged in the redirect. readRedirect first decides whether an address is the redirect at all,
 * then whether its state matches, and only then reads a code or an error.
 */
#include "service/mastodon/OAuthState.h"
#include "service/mastodon/Pkce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace halvane::mastodon {
namespace {

using Outcome = AuthorizationRedirect::Outcome;

constexpr std::string_view REDIRECT = "halvane://oauth/callback";

// The set holds 26 + 26 + 10 + 4 = 66 characters, the number the alphabet check below expects.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

TEST(PkceTest, ChallengeIsTheRfcExample) {
    // RFC 7636, appendix B.
    EXPECT_EQ(Pkce::challengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, VerifiersAreFreshUnreservedAndOfAllowedLength) {
    struct Case {
        std::size_t asked, length;
    };
    // Requested lengths are clamped to 43..128 and not refused: 0 becomes 43 and 500 becomes 128.
    for (const auto& c : {Case{0, 43}, Case{43, 43}, Case{64, 64}, Case{128, 128}, Case{500, 128}}) {
        const auto pkce = Pkce::generate(c.asked);
        EXPECT_EQ(pkce.verifier.size(), c.length);
        EXPECT_TRUE(std::ranges::all_of(pkce.verifier, isUnreserved)) << pkce.verifier;
        EXPECT_EQ(pkce.challenge, Pkce::challengeOf(pkce.verifier));
        // The challenge encodes a 32-byte SHA-256 digest, and 256 bits at 6 bits a character take
        // 43 characters without padding, however long the verifier is.
        EXPECT_EQ(pkce.challenge.size(), 43u);
    }
    std::set<std::string> seen;
    std::set<char> characters;
    // Even at the shortest length of 43, 200 verifiers hold 8600 characters, about 130 for each of
    // the 66 symbols, so a symbol that does not turn up means a fault in the generator and not bad
    // luck.
    for (int i = 0; i < 200; ++i) {
        const auto pkce = Pkce::generate();
        seen.insert(pkce.verifier);
        characters.insert(pkce.verifier.begin(), pkce.verifier.end());
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(characters.size(), 66u);  // every character of the alphabet turns up
}

TEST(OAuthStateTest, AuthorizeAddressCarriesEveryParameterEncoded) {
    const OAuthState state("st&te=1");
    // The slash that ends the server address must not be doubled before oauth. The & and = inside
    // the state have to be escaped, or the server would read te=1 as a parameter of its own.
    // Spaces become %20, not a plus sign.
    EXPECT_EQ(state.authorizeURL("https://pixelfed.social/", "client id", REDIRECT, "read write follow", "E9Mel-cM"),
              "https://pixelfed.social/oauth/authorize?response_type=code&client_id=client%20id"
              "&redirect_uri=halvane%3A%2F%2Foauth%2Fcallback&scope=read%20write%20follow&state=st%26te%3D1"
              "&code_challenge=E9Mel-cM&code_challenge_method=S256");
}

TEST(OAuthStateTest, StatesAreRandomAndUrlSafe) {
    const auto a = OAuthState::generate(), b = OAuthState::generate();
    EXPECT_NE(a.value(), b.value());
    EXPECT_EQ(a.value().size(), 43u);
    EXPECT_TRUE(std::ranges::all_of(a.value(), isUnreserved));
}

TEST(OAuthStateTest, ReadsTheRedirectAndRefusesAStateThatDoesNotMatch) {
    const OAuthState state("s3cr3t");
    // An empty message leaves the text uncompared; the loop then only asks that outcomes other
    // than Code and NotRedirect carry some message.
    struct Case {
        std::string_view url;
        Outcome outcome;
        std::string_view code, message;
    };
    // The state is judged before the rest, so access_denied without a state is Forged and not
    // Refused. A parameter repeated with the same value is accepted, but two different values for
    // code or state make the redirect Forged. Parameters behind the # are not read. The line break
    // in Unknown%0Ascope becomes a space, which keeps the message on one line.
    const Case cases[] = {
        {"halvane://oauth/callback?code=abc%2B1&state=s3cr3t", Outcome::Code, "abc+1", ""},
        {"HALVANE://oauth/callback?state=s3cr3t&code=abc#frag", Outcome::Code, "abc", ""},
        {"halvane://oauth/callback?code=abc&state=s3cr3t&code=abc", Outcome::Code, "abc", ""},
        {"halvane://oauth/callback?error=access_denied&error_description=The+user+said+no&state=s3cr3t",
         Outcome::Refused, "", "Sign-in was cancelled."},
        {"halvane://oauth/callback?error=invalid_scope&error_description=Unknown%0Ascope&state=s3cr3t", Outcome::Failed,
         "", "The server refused the sign-in: Unknown scope"},
        {"halvane://oauth/callback?error=server_error&state=s3cr3t", Outcome::Failed, "",
         "The server refused the sign-in: server_error"},
        {"halvane://oauth/callback?state=s3cr3t", Outcome::Failed, "",
         "The server's answer held no authorization code."},
        {"halvane://oauth/callback?code=abc&state=other", Outcome::Forged, "", ""},
        {"halvane://oauth/callback?code=abc&state=s3cr3", Outcome::Forged, "", ""},
        {"halvane://oauth/callback?code=abc", Outcome::Forged, "", ""},
        {"halvane://oauth/callback?code=abc&state=s3cr3t&state=other", Outcome::Forged, "", ""},
        {"halvane://oauth/callback?code=abc&state=s3cr3t&code=xyz", Outcome::Forged, "", ""},
        {"halvane://oauth/callback?error=access_denied", Outcome::Forged, "", ""},
        {"halvane://oauth/callback#code=abc&state=s3cr3t", Outcome::Forged, "", ""},
        // Not the redirect: the web view goes on.
        {"https://pixelfed.social/login?code=abc&state=s3cr3t", Outcome::NotRedirect, "", ""},
        {"halvane://oauth/callback/more?code=abc&state=s3cr3t", Outcome::NotRedirect, "", ""},
        {"halvane://oauth/callbac?code=abc&state=s3cr3t", Outcome::NotRedirect, "", ""},
        {"", Outcome::NotRedirect, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto redirect = state.readRedirect(c.url, REDIRECT);
        EXPECT_EQ(redirect.outcome, c.outcome);
        EXPECT_EQ(redirect.code, c.code);
        if (!c.message.empty()) {
            EXPECT_EQ(redirect.message, c.message);
        }
        if (c.outcome != Outcome::NotRedirect && c.outcome != Outcome::Code) {
            EXPECT_FALSE(redirect.message.empty());
        }
    }
    // An empty state never matches, nor does any redirect when no redirect address is known.
    EXPECT_EQ(OAuthState("").readRedirect("halvane://oauth/callback?code=a&state=", REDIRECT).outcome, Outcome::Forged);
    // The state does match here, so only the missing redirect address can lead to NotRedirect.
    EXPECT_EQ(state.readRedirect("halvane://oauth/callback?code=a&state=s3cr3t", "").outcome, Outcome::NotRedirect);
}

}  // namespace
}  // namespace halvane::mastodon
