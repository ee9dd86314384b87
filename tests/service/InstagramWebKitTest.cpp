/*
 * Runs one complete login in a WebKitView, with a temporary token store and a client set up here
 * by hand. Listeners count page loads, logins and errors, and fx.runUntil polls those counts while
 * it also turns WebKit's main loop. The client is a process-wide singleton that works with this
 * test's local objects, so it is reset before they go out of scope. The test is built only when
 * HALVANE_HAVE_WEBKIT is defined.
 */
#include "service/v1/Instagram.h"

#include "model/User.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/web/WebKitView.h"
#include "service/WebViewCloseBar.h"
#include "support/ServiceFixture.h"
#include "support/TestPaths.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#ifdef HALVANE_HAVE_WEBKIT

namespace halvane::test {
namespace {

// A real browser signs in to the stand-in: the service's own sign-in and consent pages, filled in
// through the page's script, and the redirect with the token stopped before WebKit loads it.
TEST(InstagramWebKitTest, SignsInThroughTheServicePages) {
    if (!ensureDisplay() || !runtime::WebKitView::isAvailable()) GTEST_SKIP() << "no X display and no Xvfb";
    ServiceFixture fx;
    // WebKit does its work on its own main context. Without this pump runUntil would wait while no
    // page made progress.
    fx.addPump(&runtime::WebKitView::iterateMainContext);
    TempDir dir;
    runtime::EncryptedLocalStore store(runtime::LocalDatabase::open(dir / "store.db"));
    std::shared_ptr<runtime::WebKitView> view;
    int pagesLoaded = 0;
    runtime::SubscriptionBag subscriptions;
    Instagram::initInstance({InstagramSettings::forBaseURL(fx.baseURL), fx.http, store, fx.tasks,
                             [&] {
                                 // Kept in an outer variable so that the test can run scripts in
                                 // whichever view the client asked for last.
                                 view = std::make_shared<runtime::WebKitView>();
                                 subscriptions += view->addEventListener(runtime::WebView::COMPLETE, [&] { ++pagesLoaded; });
                                 return std::shared_ptr<runtime::WebView>(view);
                             },
                             nullptr, [] { return runtime::Point{480, 800}; }});
    auto& client = Instagram::instance();
    int loggedIn = 0, errors = 0;
    subscriptions += client.addEventListener(Instagram::LOGGED_IN, [&] { ++loggedIn; });
    subscriptions += client.addEventListener(Instagram::INSTAGRAM_ERROR, [&] { ++errors; });

    // The address can change before the page is ready, so a finished load is required too; the
    // scripts below need the page's elements to exist.
    auto showsPage = [&](std::string_view path) {
        return pagesLoaded > 0 && view && view->location().starts_with(fx.baseURL + std::string(path));
    };
    client.login();
    ASSERT_TRUE(fx.runUntil([&] { return showsPage("/accounts/login/"); }, std::chrono::seconds(30)));
    EXPECT_TRUE(view->isAttached());
    EXPECT_TRUE(client.closeBar().isShown());
    // The view fills the 480 wide area from the top down to the bar's upper edge, so the two never
    // overlap.
    EXPECT_EQ(view->viewport(), (runtime::Rectangle{0, 0, 480, client.closeBar().top()}));

    // Reset before the click, or the sign-in page's own load would still count and showsPage would
    // accept the consent address before that page had loaded.
    pagesLoaded = 0;
    view->runJavaScript("document.getElementById('username').value = '" + fx.service.demoUserName() +
                        "'; document.getElementById('password').value = '" + fx.service.demoPassword() +
                        "'; document.getElementById('login-button').click();");
    ASSERT_TRUE(fx.runUntil([&] { return showsPage("/oauth/authorize/"); }, std::chrono::seconds(30)));
    view->runJavaScript("document.getElementById('approve').click();");
    ASSERT_TRUE(fx.runUntil([&] { return loggedIn == 1; }, std::chrono::seconds(30)));

    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(view->isAttached());
    ASSERT_TRUE(client.accessToken);
    EXPECT_EQ(store.getItem(Instagram::ACCESS_TOKEN_KEY), client.accessToken);
    EXPECT_EQ(client.loggedInAccount->id, fx.service.demoUserId());
    EXPECT_FALSE(view->location().starts_with(client.settings().redirectURL));

    // Has to happen while the store, the fixture and the counters still exist, since the client
    // was given them. The extra turn of the main context then lets WebKit handle work that the
    // teardown left queued.
    Instagram::resetInstance();
    runtime::WebKitView::iterateMainContext();
}

}  // namespace
}  // namespace halvane::test

#endif
