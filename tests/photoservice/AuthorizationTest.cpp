/*
 * Drives the service's sign-in, consent and logout pages over HTTP and checks where the answers
 * redirect, whether a session cookie is set and whether a token is handed out. The fixture starts
 * a service for each test. signIn posts the login form and returns the cookie, which getWithCookie
 * and consent then send by hand, because each of these helpers makes a new client that remembers
 * nothing. Redirects are not followed, so a test can read the 302 and its Location. Options are
 * passed to start, so tests that need others stop the service and start it again.
 */
#include "photoservice/HttpUtil.h"
#include "tests/photoservice/ServiceTestSupport.h"

namespace halvane::photoservice::test {
namespace {

// The redirect address stands here unencoded and the scopes are joined by plus signs. The whole
// path must go through percentEncode before it is nested in a next parameter, or its own
// ampersands would end that parameter early.
const std::string kAuthorizePath = std::string("/oauth/authorize/?client_id=") + kAppClientId +
                                   "&redirect_uri=" + kAppRedirectUri +
                                   "&response_type=token&scope=comments+relationships+likes";

// Gives an empty string both for a failed request and for an answer without the header, so a
// prefix check on it fails cleanly instead of reading a missing result.
std::string location(const httplib::Result& result) {
    return result ? result->get_header_value("Location") : std::string();
}

// Keeps just the name and value, which is what a Cookie header carries: "a=b; Max-Age=0" becomes
// "a=b". Without a semicolon find gives npos and substr keeps the whole header; without a header
// the result is empty.
std::string cookieFrom(const httplib::Result& result) {
    auto header = result ? result->get_header_value("Set-Cookie") : std::string();
    return header.substr(0, header.find(';'));
}

class AuthorizationTest : public ::testing::Test {
protected:
    void SetUp() override { service.start(smallServiceOptions()); }

    // Signs in through the form the way a browser would and returns the session cookie.
    std::string signIn(const std::string& password) {
        httplib::Client client(service.baseUrl());
        auto next = percentEncode(kAuthorizePath);
        // Both values are encoded because the form is built as one string: a reserved character in
        // the password, or an ampersand in next, would otherwise split the field.
        auto result = client.Post("/accounts/login/", "username=demo&password=" + percentEncode(password) + "&next=" + next,
                                  "application/x-www-form-urlencoded");
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        // Callers have to check the cookie themselves; it is empty when no session was set.
        EXPECT_TRUE(result);
        // A successful login must lead back to the very address that was passed as next, after one
        // round of encoding and decoding.
        if (result && result->status == 302) {
            EXPECT_EQ(location(result), kAuthorizePath);
        }
        return cookieFrom(result);
    }

    httplib::Result getWithCookie(const std::string& path, const std::string& cookie) {
        httplib::Client client(service.baseUrl());
        // Sends the path exactly as built. The callers have already encoded what needs it, and the
        // plus signs between the scopes must stay as they are.
        client.set_url_encode(false);
        return client.Get(path, httplib::Headers{{"Cookie", cookie}});
    }

    // Posts the consent form with the chosen button as a field, so "deny" adds "deny=1". The
    // cookie must belong to a signed-in session. The scope sent is likes alone, fewer than
    // kAuthorizePath asks for.
    httplib::Result consent(const std::string& cookie, const std::string& button) {
        httplib::Client client(service.baseUrl());
        std::string form = std::string("client_id=") + kAppClientId + "&redirect_uri=" + percentEncode(kAppRedirectUri) +
                           "&response_type=token&scope=likes&" + button + "=1";
        return client.Post("/oauth/authorize/", httplib::Headers{{"Cookie", cookie}}, form,
                           "application/x-www-form-urlencoded");
    }

    PhotoService service;
};

TEST_F(AuthorizationTest, SignInThenApproveRedirectsWithAWorkingToken) {
    auto first = getWithCookie(kAuthorizePath, "");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 302);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix. The same idiom is used for the other redirects.
    EXPECT_EQ(location(first).rfind("/accounts/login/?next=", 0), 0u);

    // httplib decodes Location values, so the sign-in page is asked for with the address re-encoded.
    auto form = getWithCookie("/accounts/login/?next=" + percentEncode(kAuthorizePath), "");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    // The page is expected to show the demo password as well as the two input fields.
    for (const std::string& field : {std::string("name=\"username\""), std::string("name=\"password\""), service.demoPassword()})
        EXPECT_NE(form->body.find(field), std::string::npos) << field;

    auto cookie = signIn(service.demoPassword());
    ASSERT_FALSE(cookie.empty());
    auto consentPage = getWithCookie(kAuthorizePath, cookie);
    ASSERT_TRUE(consentPage);
    EXPECT_EQ(consentPage->status, 200);
    EXPECT_NE(consentPage->body.find("id=\"approve\""), std::string::npos);
    EXPECT_NE(consentPage->body.find("id=\"deny\""), std::string::npos);

    auto approved = consent(cookie, "approve");
    ASSERT_TRUE(approved);
    EXPECT_EQ(approved->status, 302);
    auto redirect = location(approved);
    // The token comes in the fragment, after the hash sign, and not in the query.
    std::string prefix = std::string(kAppRedirectUri) + "#access_token=";
    ASSERT_EQ(redirect.rfind(prefix, 0), 0u) << redirect;
    auto token = redirect.substr(prefix.size());
    // <userId>.<7 hex>.<32 hex>
    EXPECT_EQ(token.rfind(service.demoUserId() + ".", 0), 0u);
    // The user id plus 41 characters: a dot, 7, a dot and 32. An id of 3 characters would make a
    // token of 44.
    EXPECT_EQ(token.size(), service.demoUserId().size() + 1 + 7 + 1 + 32);

    // Using the token on the API shows that it is really registered for the demo user and does not
    // merely have the right shape.
    ServiceClient client(service);
    auto self = client.get("/v1/users/self/?access_token=" + token);
    EXPECT_EQ(self.status, 200);
    EXPECT_EQ(self.body["data"]["username"], "demo");

    // Consent is remembered: the next authorisation goes straight to the redirect.
    auto again = getWithCookie(kAuthorizePath, cookie);
    ASSERT_TRUE(again);
    // The redirect must carry a token again, with no consent page between, although the approval
    // above was posted for likes and this path asks for three scopes.
    EXPECT_EQ(location(again).rfind(prefix, 0), 0u);
}

TEST_F(AuthorizationTest, DenyRedirectsWithAnErrorAndNoToken) {
    auto cookie = signIn(service.demoPassword());
    auto denied = consent(cookie, "deny");
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 302);
    auto redirect = location(denied);
    // A refusal is reported in the query, whereas an approval puts its token in the fragment. Only
    // the start is compared, so further parameters may follow.
    EXPECT_EQ(redirect.rfind(std::string(kAppRedirectUri) + "?error=access_denied&error_reason=user_denied", 0), 0u)
        << redirect;
    EXPECT_EQ(redirect.find("access_token"), std::string::npos);
}

TEST_F(AuthorizationTest, WrongPasswordShowsTheFormAgainWithoutASession) {
    httplib::Client client(service.baseUrl());
    auto result = client.Post("/accounts/login/", "username=demo&password=wrong", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    // A refused login answers 200 with the form, not a redirect; signIn therefore checks the
    // target only on a 302.
    EXPECT_EQ(result->status, 200);
    EXPECT_FALSE(result->has_header("Set-Cookie"));
    EXPECT_NE(result->body.find("incorrect"), std::string::npos);
}

TEST_F(AuthorizationTest, UnregisteredClientOrRedirectGetsAnErrorPageAndNoToken) {
    service.stop();
    auto options = smallServiceOptions();
    options.autoApprove = true;  // even a browser that would be approved at once gets no token
    // Adds a second client beside the existing ones, so that one case below can pair a registered
    // client with an address that is registered, but for somebody else.
    options.clients.push_back({"0123456789abcdef0123456789abcdef", "https://other.example/done"});
    service.start(options);

    struct Case {
        const char* name;
        std::string client;
        std::string redirect;
        std::string responseType;
    };
    // Each row spoils one part of an otherwise good request: the client, the address or the
    // response type. The address has to match as a whole, so a mere prefix is refused too.
    const Case cases[] = {
        {"unknown client", "ffffffffffffffffffffffffffffffff", kAppRedirectUri, "token"},
        {"other redirect", kAppClientId, "https://evil.example/oauth/callback", "token"},
        {"redirect of another client", kAppClientId, "https://other.example/done", "token"},
        {"prefix of the redirect", kAppClientId, "https://halvane.example/oauth/", "token"},
        {"no client", "", kAppRedirectUri, "token"},
        {"code flow", kAppClientId, kAppRedirectUri, "code"},
    };
    for (const auto& c : cases) {
        auto path = "/oauth/authorize/?client_id=" + c.client + "&redirect_uri=" + percentEncode(c.redirect) +
                    "&response_type=" + c.responseType;
        auto result = getWithCookie(path, "");
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, 400) << c.name;
        // The error must be shown on the service's own page. A redirect would send the browser to
        // an address that was not accepted for this client.
        EXPECT_FALSE(result->has_header("Location")) << c.name;
        EXPECT_EQ(result->body.find("access_token"), std::string::npos) << c.name;
    }
    // The other registered client is served with its own address.
    auto other = getWithCookie("/oauth/authorize/?client_id=0123456789abcdef0123456789abcdef&redirect_uri=" +
                                   percentEncode("https://other.example/done") + "&response_type=token",
                               "");
    ASSERT_TRUE(other);
    // The positive counterpart: with the right pair, auto approval does hand out a token, so the
    // refusals above do not come from the restart or its options.
    EXPECT_EQ(location(other).rfind("https://other.example/done#access_token=", 0), 0u);
}

TEST_F(AuthorizationTest, AutoApproveRedirectsAnyBrowserStraightAway) {
    service.stop();
    auto options = smallServiceOptions();
    options.autoApprove = true;
    service.start(options);
    // No cookie is sent and nobody has signed in; the token is still expected to belong to the
    // demo user.
    auto result = getWithCookie(kAuthorizePath, "");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 302);
    auto prefix = std::string(kAppRedirectUri) + "#access_token=" + service.demoUserId() + ".";
    EXPECT_EQ(location(result).rfind(prefix, 0), 0u) << location(result);
}

TEST_F(AuthorizationTest, LogoutEndsTheSessionAndReturnsToSignIn) {
    auto cookie = signIn(service.demoPassword());
    // Approving first gives the last check its force: consent is remembered, so a session that
    // survived the logout would go straight to the app's address instead of the sign-in page.
    ASSERT_EQ(consent(cookie, "approve")->status, 302);

    auto logout = getWithCookie("/accounts/logout/", cookie);
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->status, 302);
    EXPECT_EQ(location(logout), "/accounts/login/");
    // Max-Age=0 tells a browser to drop its cookie at once.
    EXPECT_NE(logout->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);

    // The old cookie is dead on the service side too, so the next login asks for credentials.
    auto after = getWithCookie(kAuthorizePath, cookie);
    ASSERT_TRUE(after);
    EXPECT_EQ(location(after).rfind("/accounts/login/", 0), 0u);
}

}  // namespace
}  // namespace halvane::photoservice::test
