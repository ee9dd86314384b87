/*
 * Drives the photo client through login and logout against the fixture's service, then checks the
 * stored token, the web view, the close bar and the requests that the service received. The tests
 * share the fixture's event counters, its token store and lastWebView, which is locked before use
 * because the view may already be gone. Login finishes asynchronously, so a test starts it, pumps
 * with fx.runUntil until a counter or page changes, and then checks state. The InstagramSignInTest
 * cases turn automatic approval off and submit the sign-in and consent forms themselves.
 */
#include "service/InstagramFixture.h"

namespace halvane::test {
namespace {

using namespace std::chrono_literals;
using photoservice::FaultKind;

// --- session --------------------------------------------------------------------------------------

TEST_F(InstagramTest, StoredTokenLogsInWithoutWebView) {
    // The token has to be one the service issued: login sends it with the self request, and the
    // reply supplies the account checked below.
    token = fx.service.issueToken();
    store->setItem(Instagram::ACCESS_TOKEN_KEY, token);
    client().login();
    ASSERT_TRUE(fx.runUntil([&] { return loggedInCount == 1; }));
    EXPECT_EQ(webViewsMade, 0);
    EXPECT_EQ(client().accessToken, token);
    ASSERT_TRUE(client().loggedInAccount);
    EXPECT_EQ(client().loggedInAccount->id, fx.service.demoUserId());
    EXPECT_EQ(client().loggedInAccount->userName, fx.service.demoUserName());
    EXPECT_EQ(client().signedInAccount()->id, fx.service.demoUserId());
    const auto self = fx.requests("/v1/users/self/");
    ASSERT_EQ(self.size(), 1u);
    // Comparing the whole key list also fails on an extra parameter, so the token is shown to
    // travel alone.
    EXPECT_EQ(ServiceFixture::keys(self[0].query), std::vector<std::string>{"access_token"});
    EXPECT_TRUE(fx.requests("/oauth").empty());
}

TEST_F(InstagramTest, TheSessionIsKeyedByTheAPIHostAndTheSignedInAccount) {
    // With no account there is no key at all, rather than the host followed by a bare "|".
    EXPECT_EQ(client().sessionKey(), "");
    logInWithStoredToken();
    EXPECT_EQ(client().sessionKey(), client().settings().apiHost + "|" + fx.service.demoUserId());
    // Compares addresses: the shared PhotoBackend must be this very client, not a second object
    // with equal state.
    EXPECT_EQ(&PhotoBackend::instance(), &client());
}

TEST_F(InstagramTest, WebViewLoginStoresTheTokenAndHidesTheViewBeforeTheSelfRequest) {
    client().login();
    ASSERT_TRUE(fx.runUntil([&] { return loggedInCount == 1; }));
    auto view = lastWebView.lock();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isAttached());
    // A detached view at the end cannot show the order of events. The count taken at the moment of
    // hiding can: 0 means that the self request had not yet been made.
    EXPECT_EQ(view->requestsWhenHidden, 0u);
    EXPECT_FALSE(client().closeBar().isShown());

    // Must stay an ASSERT, since the optional is dereferenced two lines down.
    ASSERT_TRUE(storedToken());
    EXPECT_EQ(storedToken(), client().accessToken);
    EXPECT_FALSE(storedToken()->empty());
    // The redirect address carries the token: it was never requested.
    // The redirect address, which carries the token, was never requested (it would have failed).
    EXPECT_EQ(errorCount, 0);
    for (const auto& location : committedLocations)
        EXPECT_FALSE(location.starts_with(client().settings().redirectURL)) << location;
    const auto authorize = fx.requests("/oauth/authorize/");
    ASSERT_FALSE(authorize.empty());
    EXPECT_EQ(ServiceFixture::keys(authorize[0].query),
              (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope"}));
    EXPECT_EQ(ServiceFixture::value(authorize[0].query, "client_id"), "8f14e45fceea167a5a36dedd4bea2543");
    EXPECT_EQ(ServiceFixture::value(authorize[0].query, "redirect_uri"), "https://halvane.example/oauth/callback");
    EXPECT_EQ(ServiceFixture::value(authorize[0].query, "scope"), "comments relationships likes");
}

// The token runs from the first access_token= mark to the end of the address.
// "#access_token=abc&access_token=def" therefore stores "abc&access_token=def": neither the & nor
// the second mark ends it. In "?x=1#access_token=a=b" the equals sign inside the token is kept
// too, giving "a=b".
TEST_F(InstagramTest, TokenIsEverythingAfterTheFirstMark) {
    fx.service.addFault(fault("/oauth/authorize/", FaultKind::None, 2000));
    struct Case {
        std::string suffix;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"#access_token=abc.123", "abc.123"},
        {"#access_token=abc&access_token=def", "abc&access_token=def"},
        {"?x=1#access_token=a=b", "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        // A token left by the case before would make login() take the stored-token path, which
        // opens no web view.
        store->removeItem(Instagram::ACCESS_TOKEN_KEY);
        client().login();
        auto view = lastWebView.lock();
        ASSERT_TRUE(view);
        // Raises the redirect by hand, for example ".../oauth/callback#access_token=abc.123". The
        // listener runs inside dispatchEvent, so the results can be checked at once without
        // pumping.
        runtime::LocationChangeEvent notice(runtime::WebView::LOCATION_CHANGING,
                                            client().settings().redirectURL + c.suffix);
        view->dispatchEvent(notice);
        // Preventing the default is what keeps the view from loading the address that carries the
        // token.
        EXPECT_TRUE(notice.isDefaultPrevented());
        EXPECT_EQ(storedToken(), c.stored);
        EXPECT_EQ(client().accessToken, c.stored);
    }
    // Elsewhere the web view is left alone.
    client().login();
    runtime::LocationChangeEvent elsewhere(runtime::WebView::LOCATION_CHANGING, fx.baseURL + "/accounts/login/");
    lastWebView.lock()->dispatchEvent(elsewhere);
    EXPECT_FALSE(elsewhere.isDefaultPrevented());
}

TEST_F(InstagramTest, FailuresDuringLoginAreReportedWithTheirNotice) {
    std::vector<std::string> wrapped;
    // Records the type of the underlying event, which tells the two failures apart: "error" comes
    // from the web view, "ioError" from the self request. "none" keeps a missing inner event
    // visible in the list.
    subscriptions += client().addEventListener<EventWithError>(Instagram::INSTAGRAM_ERROR, [&](EventWithError& e) {
        wrapped.push_back(e.errorEvent ? e.errorEvent->type() : "none");
    });
    // The sign-in page cannot be loaded: the view goes away.
    fx.service.addFault(fault("/oauth/authorize/", FaultKind::DropConnection));
    client().login();
    ASSERT_TRUE(fx.runUntil([&] { return errorCount == 1; }));
    EXPECT_EQ(wrapped, std::vector<std::string>{"error"});
    EXPECT_FALSE(lastWebView.lock()->isAttached());
    EXPECT_FALSE(client().closeBar().isShown());

    // The self request fails: the stored token stays for the next try.
    fx.service.clearFaults();
    fx.service.addFault(fault("/v1/users/self/", FaultKind::ErrorStatus, 0, 503));
    token = fx.service.issueToken();
    store->setItem(Instagram::ACCESS_TOKEN_KEY, token);
    client().login();
    // errorCount carries on from the first failure, so 2 means exactly one more error.
    ASSERT_TRUE(fx.runUntil([&] { return errorCount == 2; }));
    EXPECT_EQ(wrapped.back(), "ioError");
    EXPECT_EQ(storedToken(), token);
    EXPECT_FALSE(client().isLoggedIn());
}

TEST_F(InstagramTest, LogoutRemovesTheTokenEvenWhenTheLogoutPageFails) {
    logInWithStoredToken();
    fx.service.addFault(fault("/accounts/logout/", FaultKind::DropConnection));
    bool completed = false;
    client().logout([&] { completed = true; });
    // Checked before anything is pumped: logout() drops the token and the account at once, and
    // only the visit to the service's logout page is left to run.
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(client().accessToken);
    EXPECT_FALSE(client().isLoggedIn());
    ASSERT_TRUE(fx.runUntil([&] { return errorCount == 1; }));
    // The callback belongs to a logout page that loaded. When the page fails, the error event is
    // the signal instead, so a caller that waits for the end has to handle both.
    EXPECT_FALSE(completed);
    // Either outcome is fine here: the view has been destroyed, or it still exists but is
    // detached.
    EXPECT_FALSE(lastWebView.lock() && lastWebView.lock()->isAttached());
}

TEST_F(InstagramTest, LogoutEndsTheServiceSessionThenCompletes) {
    logInWithStoredToken();
    bool completed = false;
    client().logout([&] { completed = true; });
    ASSERT_TRUE(fx.runUntil([&] { return completed; }));
    EXPECT_EQ(fx.requests("/accounts/logout/").size(), 1u);
    EXPECT_FALSE(client().isLoggedIn());
}

// The service asks for credentials and consent: the tests fill in its forms.
class InstagramSignInTest : public InstagramTest {
protected:
    InstagramSignInTest() : InstagramTest(/*autoApprove=*/false) {}

    // Can be polled from the start, since a view that does not exist yet gives false. It also
    // waits for loading to end, because the forms are used right after it, and matches a prefix so
    // that a query may follow the path.
    bool showsPage(std::string_view path) {
        auto view = lastWebView.lock();
        return view && !view->isLoading() && view->location().starts_with(fx.baseURL + std::string(path));
    }
    // Takes login as far as the consent page and stops there, leaving the choice between "approve"
    // and "deny" to the test.
    void signIn() {
        client().login();
        ASSERT_TRUE(fx.runUntil([&] { return showsPage("/accounts/login/"); }));
        ASSERT_TRUE(lastWebView.lock()->submitForm(
            0, {{"username", fx.service.demoUserName()}, {"password", fx.service.demoPassword()}}));
        ASSERT_TRUE(fx.runUntil([&] { return showsPage("/oauth/authorize/"); }));
    }
};

TEST_F(InstagramSignInTest, ConsentGivenLogsIn) {
    signIn();
    // No fields are filled in: the button named here is what decides the answer.
    ASSERT_TRUE(lastWebView.lock()->submitForm(0, {}, "approve"));
    ASSERT_TRUE(fx.runUntil([&] { return loggedInCount == 1; }));
    EXPECT_TRUE(storedToken());
    EXPECT_EQ(client().loggedInAccount->id, fx.service.demoUserId());
}

TEST_F(InstagramSignInTest, DeniedConsentSignsOutAndShowsTheSignInPageAgain) {
    signIn();
    const auto viewsBefore = webViewsMade;
    ASSERT_TRUE(lastWebView.lock()->submitForm(0, {}, "deny"));
    // Denial opens two more views, one for the logout page and one for the new sign-in page.
    // Waiting for the count as well as the address makes sure that the second has been reached.
    ASSERT_TRUE(fx.runUntil([&] { return webViewsMade == viewsBefore + 2 && showsPage("/accounts/login/"); }));
    // The service's session ended: the new sign-in page asks for credentials again.
    EXPECT_EQ(fx.requests("/accounts/logout/").size(), 1u);
    EXPECT_FALSE(lastWebView.lock()->forms().empty());
    EXPECT_TRUE(lastWebView.lock()->isAttached());
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(client().accessToken);
    // A denial counts as neither a login nor an error.
    EXPECT_EQ(loggedInCount, 0);
    EXPECT_EQ(errorCount, 0);
    for (const auto& location : committedLocations)
        EXPECT_FALSE(location.starts_with(client().settings().redirectURL)) << location;
}

TEST_F(InstagramSignInTest, CloseBarLeavesTheWebViewWithoutStoringAnything) {
    client().login();
    ASSERT_TRUE(fx.runUntil([&] { return client().closeBar().isShown(); }));
    const auto bar = client().closeBar().layout().bar;
    // The bar spans the fixture's full width of 540 and ends at its bottom edge, 960.
    EXPECT_EQ(bar.width, 540);
    EXPECT_EQ(bar.y + bar.height, 960);
    // Five pixels above the bar the click is not consumed and nothing closes; two pixels inside it
    // is consumed and ends the login.
    EXPECT_FALSE(client().closeBar().handleClick(10, bar.y - 5));
    EXPECT_TRUE(client().closeBar().handleClick(10, bar.y + 2));
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(client().webView(), nullptr);
    EXPECT_FALSE(client().closeBar().isShown());
    EXPECT_FALSE(client().accessToken);
    EXPECT_FALSE(storedToken());
    // Lets work already under way finish, so that a login completing after the close would show in
    // the counter.
    EXPECT_TRUE(fx.runUntilIdle());
    EXPECT_EQ(loggedInCount, 0);
}

}  // namespace
}  // namespace halvane::test
