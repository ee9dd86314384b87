/*
 * Plays the part of an app and its browser in the OAuth sign-in with PKCE. The fixture registers
 * an app, and its helpers build the steps in order: open the authorize page, sign in for a cookie,
 * press a consent button, read the code from the redirect and exchange it for a token. The tests
 * then break single steps and check the refusal, and also check that codes, secrets and tokens
 * stay out of the request log.
 */
#include "photoservice/HttpUtil.h"
#include "tests/photoservice/MastodonTestSupport.h"

#include <sodium.h>

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;

constexpr const char* kRedirect = "halvane://oauth/callback";
const std::string kVerifier = "a-verifier-of-forty-three-characters-at-least-0123";

// The S256 challenge of PKCE: the SHA-256 of the verifier in URL-safe base64 without padding. The
// 32 bytes become 43 characters and a closing zero, which fits the buffer of 64.
std::string challengeOf(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    char text[64];
    sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

// A request that failed gives an empty string, so the comparison in the test fails instead of an
// empty result being read.
std::string location(const httplib::Result& result) { return result ? result->get_header_value("Location") : ""; }

// Gives an empty string when the key is absent. Without a '?' find returns npos, adding 1 wraps to
// 0, and the whole text is parsed as the query.
std::string queryValue(const std::string& url, const std::string& key) {
    auto pairs = parseQuery(url.substr(url.find('?') + 1));
    auto* value = findValue(pairs, key);
    return value ? *value : std::string();
}

class MastodonOAuthTest : public ::testing::Test {
protected:
    // Not called from SetUp, because the tests choose their options first. Registering the app
    // fills clientId and secret, which the other helpers put into their requests, so it has to run
    // before them.
    void start(Options options) {
        service.start(options);
        auto app = client.post("/api/v1/apps", "", "client_name=Halvane&scopes=read+write+follow&redirect_uris=" +
                                                       percentEncode(kRedirect));
        ASSERT_EQ(app.status, 200) << app.raw;
        clientId = app.body["client_id"];
        secret = app.body["client_secret"];
    }

    // Values are encoded here, so the result can be sent as it is, or encoded once more as the
    // next parameter of the sign-in form.
    std::string authorizePath(const std::string& state = "s-42") {
        return "/oauth/authorize?response_type=code&client_id=" + clientId + "&redirect_uri=" + percentEncode(kRedirect) +
               "&scope=read+write+follow&state=" + state + "&code_challenge=" + challengeOf(kVerifier) +
               "&code_challenge_method=S256";
    }

    httplib::Result browse(const std::string& path, const std::string& cookie = {}) {
        httplib::Client browser(service.baseUrl());
        // The path is already encoded and must not be encoded a second time.
        browser.set_url_encode(false);
        return browser.Get(path, httplib::Headers{{"Cookie", cookie}});
    }

    // Sends the form of the consent page. The name of the button becomes a field, approve=1 or
    // deny=1, and that field carries the decision.
    httplib::Result consent(const std::string& cookie, const char* button) {
        httplib::Client browser(service.baseUrl());
        std::string form = "response_type=code&client_id=" + clientId + "&redirect_uri=" + percentEncode(kRedirect) +
                           "&scope=read&state=s-42&code_challenge=" + challengeOf(kVerifier) +
                           "&code_challenge_method=S256&" + button + "=1";
        return browser.Post("/oauth/authorize", httplib::Headers{{"Cookie", cookie}}, form,
                            "application/x-www-form-urlencoded");
    }

    // Repeats the redirect address given to authorize and adds the verifier, whose hash the
    // service compares with the challenge stored with the code.
    Answer exchange(const std::string& code, const std::string& verifier) {
        return client.post("/oauth/token", "", "grant_type=authorization_code&client_id=" + clientId + "&client_secret=" +
                                                   secret + "&redirect_uri=" + percentEncode(kRedirect) + "&code=" +
                                                   percentEncode(code) + "&code_verifier=" + verifier);
    }

    // Needs autoApprove in the options: without it the 302 leads to the sign-in page and carries
    // no code.
    std::string codeWithAutoApprove() {
        auto result = browse(authorizePath());
        EXPECT_EQ(result->status, 302);
        return queryValue(location(result), "code");
    }

    PhotoService service;
    MastodonClient client{service};
    std::string clientId, secret;
};

TEST_F(MastodonOAuthTest, SignInConsentAndPkceGiveATokenThatWorksInTheHeader) {
    start(mastodonOptions());
    auto first = browse(authorizePath());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 302);
    // rfind with position 0 looks at the start alone, so a result of 0 means "begins with".
    EXPECT_EQ(location(first).rfind("/auth/sign_in?next=", 0), 0u) << location(first);

    httplib::Client browser(service.baseUrl());
    auto signedIn = browser.Post("/auth/sign_in",
                                 "username=demo&password=" + service.demoPassword() + "&next=" + percentEncode(authorizePath()),
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->status, 302);
    // Keeps the name=value pair and drops the attributes after the first ';', which do not belong
    // in a Cookie header.
    auto cookie = signedIn->get_header_value("Set-Cookie").substr(0, signedIn->get_header_value("Set-Cookie").find(';'));
    auto page = browse(authorizePath(), cookie);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("id=\"approve\""), std::string::npos);

    auto approved = consent(cookie, "approve");
    auto redirect = location(approved);
    ASSERT_EQ(redirect.rfind(std::string(kRedirect) + "?code=", 0), 0u) << redirect;
    EXPECT_EQ(queryValue(redirect, "state"), "s-42");
    auto code = queryValue(redirect, "code");

    // Tried before the right verifier on purpose: the failed attempt must not use up the code, as
    // the next exchange needs it.
    auto wrong = exchange(code, "another-verifier-of-forty-three-characters-000");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.body["error"], "invalid_grant");
    auto token = exchange(code, kVerifier);
    ASSERT_EQ(token.status, 200) << token.raw;
    EXPECT_EQ(token.body["token_type"], "Bearer");
    auto accessToken = token.body["access_token"].get<std::string>();
    auto self = client.get("/api/v1/accounts/verify_credentials", accessToken);
    ASSERT_EQ(self.status, 200);
    EXPECT_EQ(self.body["username"], "demo");
    EXPECT_EQ(self.body["id"], service.mastodonAccountId(service.demoUserId()));

    // A code works once; the second use also takes back the token it gave.
    auto again = exchange(code, kVerifier);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(client.get("/api/v1/accounts/verify_credentials", accessToken).status, 401);

    // Consent is remembered, and the secrets of the exchange never reach the request log.
    EXPECT_EQ(queryValue(location(browse(authorizePath("t-7"), cookie)), "state"), "t-7");
    for (const auto& record : service.requestLog())
        for (const auto& [key, value] : record.form) {
            if (key == "code" || key == "client_secret" || key == "code_verifier") {
                EXPECT_EQ(value, "REDACTED") << key;
            }
        }
}

TEST_F(MastodonOAuthTest, DenyRedirectsWithAccessDeniedAndTheState) {
    start(mastodonOptions());
    httplib::Client browser(service.baseUrl());
    // No next address is sent, as just the cookie of the session is wanted here.
    auto signedIn = browser.Post("/auth/sign_in", "username=demo&password=" + service.demoPassword(),
                                 "application/x-www-form-urlencoded");
    auto cookie = signedIn->get_header_value("Set-Cookie").substr(0, signedIn->get_header_value("Set-Cookie").find(';'));
    auto redirect = location(consent(cookie, "deny"));
    EXPECT_EQ(redirect.rfind(std::string(kRedirect) + "?error=access_denied", 0), 0u) << redirect;
    EXPECT_EQ(queryValue(redirect, "state"), "s-42");
    EXPECT_EQ(redirect.find("code="), std::string::npos);
}

TEST_F(MastodonOAuthTest, AuthorizeRefusesWhatDoesNotMatchTheRegistration) {
    auto options = mastodonOptions();
    options.autoApprove = true;  // even a browser that would be approved gets no code
    start(options);
    const std::string good = authorizePath();
    // Each case replaces one piece of a good address, so the refusal can be put down to that
    // piece.
    struct Case {
        const char* name;
        std::string from, to;
    };
    const Case cases[] = {
        {"unknown client", "client_id=" + clientId, "client_id=nobody"},
        {"other redirect", percentEncode(kRedirect), percentEncode("halvane://oauth/other")},
        {"prefix of the redirect", percentEncode(kRedirect), percentEncode("halvane://oauth/")},
        {"implicit grant", "response_type=code", "response_type=token"},
        {"plain challenge", "code_challenge_method=S256", "code_challenge_method=plain"},
    };
    for (const auto& c : cases) {
        auto path = good;
        // The piece has to occur in the address: for one that does not, find gives npos and
        // replace throws.
        path.replace(path.find(c.from), c.from.size(), c.to);
        auto result = browse(path);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, 400) << c.name;
        // The answer stays in the browser. A redirect would send it to an address that, in some of
        // these cases, was never registered.
        EXPECT_FALSE(result->has_header("Location")) << c.name;
    }
    auto registration = client.post("/api/v1/apps", "", "client_name=X&redirect_uris=not+a+uri");
    EXPECT_EQ(registration.status, 422);
    EXPECT_TRUE(registration.body.contains("error"));
}

TEST_F(MastodonOAuthTest, RevokedBadOrMisplacedTokensAre401AndATokenInTheAddressIsNeverLogged) {
    auto options = mastodonOptions();
    options.autoApprove = true;
    start(options);
    auto token = exchange(codeWithAutoApprove(), kVerifier).body["access_token"].get<std::string>();
    ASSERT_EQ(client.get("/api/v1/accounts/verify_credentials", token).status, 200);

    auto inAddress = client.get("/api/v1/accounts/verify_credentials?access_token=" + token, "");
    EXPECT_EQ(inAddress.status, 401);
    EXPECT_TRUE(inAddress.body.contains("error"));
    EXPECT_EQ(client.get("/api/v1/accounts/verify_credentials?access_token=" + token, token).status, 401)
        << "refused even beside a good header";
    EXPECT_EQ(client.get("/api/v1/timelines/home", "no-such-token").status, 401);
    EXPECT_EQ(client.get("/api/v1/timelines/home", "").status, 401);
    // Looks at the values and not the key names, so the token would be found under whatever
    // parameter it was logged.
    for (const auto& record : service.requestLog()) {
        for (const auto& [key, value] : record.query) {
            EXPECT_NE(value, token) << record.path;
        }
    }

    // Revoking is authorised by the client id and secret in the form, not by a bearer header.
    auto revoked = client.post("/oauth/revoke", "", "client_id=" + clientId + "&client_secret=" + secret + "&token=" + token);
    EXPECT_EQ(revoked.status, 200);
    auto after = client.get("/api/v1/accounts/verify_credentials", token);
    EXPECT_EQ(after.status, 401);
    EXPECT_TRUE(after.body["error"].is_string());
    // A wrong secret is refused with 403 even for a token that does not exist.
    EXPECT_EQ(client.post("/oauth/revoke", "", "client_id=" + clientId + "&client_secret=wrong&token=x").status, 403);
}

}  // namespace
}  // namespace halvane::photoservice::test
