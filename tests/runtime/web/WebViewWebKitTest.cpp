/*
 * Checks the WebKit-backed view on an X display, real or virtual: which locations it announces,
 * that a refused one is never fetched, how errors come out, and where its window lies and who has
 * the focus. WebKit's events arrive only while the main context is iterated, so every wait turns
 * that loop along with the task queue. The last test builds its own host and view to follow
 * position and focus.
 */
#include "runtime/web/WebKitView.h"

#include "runtime/core/TaskQueue.h"
#include "support/LoopbackServer.h"
#include "support/RunUntil.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#ifdef HALVANE_HAVE_WEBKIT

using namespace halvane::runtime;
using halvane::test::LoopbackServer;

namespace {

class WebKitViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!halvane::test::ensureDisplay() || !WebKitView::isAvailable()) GTEST_SKIP() << "no X display and no Xvfb";
        auto& s = server.server;
        s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>Sign in</title></head><body>hello</body></html>", "text/html");
        });
        s.Get("/authorize", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/callback#access_token=42.secret"));
        });
        s.Get("/callback", [this](const httplib::Request&, httplib::Response& res) {
            ++callbackHits;
            res.set_content("app", "text/html");
        });
        server.start();
        // Created only after the skip above, so view stays null when there is no display.
        view = std::make_shared<WebKitView>();
        subscriptions += view->addEventListener<LocationChangeEvent>(WebView::LOCATION_CHANGING, [this](LocationChangeEvent& e) {
            changing.push_back(e.location);
            // Refuses the callback whether it comes from a redirect or from a script.
            if (e.location.find("/callback") != std::string::npos) e.preventDefault();
        });
        subscriptions += view->addEventListener(WebView::COMPLETE, [this] { ++completes; });
        subscriptions += view->addEventListener<ErrorEvent>(WebView::ERROR, [this](ErrorEvent& e) { errors.push_back(e.text); });
        view->setViewport({0, 0, 400, 600});
        view->attach();
    }
    void TearDown() override {
        // After a skipped SetUp there is no view to dispose of.
        if (view) view->dispose();
        // Lets work left over from disposal run now rather than in the next test.
        WebKitView::iterateMainContext();
    }

    // Turns both loops until the predicate holds or the time is up. A predicate that is never true
    // makes it a plain delay with events still handled.
    bool pump(const std::function<bool()>& done, double seconds = 20) {
        return halvane::test::runUntil(tasks, [&] {
            WebKitView::iterateMainContext();
            return done();
        }, seconds);
    }

    LoopbackServer server;
    TaskQueue tasks;
    std::shared_ptr<WebKitView> view;
    SubscriptionBag subscriptions;
    std::vector<std::string> changing, errors;
    int completes = 0;
    std::atomic<int> callbackHits{0};
};

TEST_F(WebKitViewTest, LoadsAPageAndAnnouncesScriptNavigation) {
    view->load(server.url("/page"));
    // An error also ends the wait, so a failed load is reported at once and not after the timeout.
    ASSERT_TRUE(pump([&] { return completes > 0 || !errors.empty(); }));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(view->location(), server.url("/page"));
    EXPECT_TRUE(changing.empty());  // load() itself is not announced

    view->runJavaScript("window.location.href = '/callback?from=script';");
    ASSERT_TRUE(pump([&] { return !changing.empty(); }));
    EXPECT_EQ(changing.front(), server.url("/callback?from=script"));
    halvane::test::runFor(tasks, 0.2);
    EXPECT_EQ(callbackHits, 0);
}

TEST_F(WebKitViewTest, RefusedRedirectIsNeverLoaded) {
    view->load(server.url("/authorize"));
    ASSERT_TRUE(pump([&] { return !changing.empty(); }));
    // Runs for the full 0.3 seconds, so a redirect followed in spite of the refusal would have
    // time to reach the server.
    pump([] { return false; }, 0.3);
    EXPECT_EQ(changing, (std::vector<std::string>{server.url("/callback#access_token=42.secret")}));
    EXPECT_EQ(callbackHits, 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(completes, 0);
}

TEST_F(WebKitViewTest, ListenerErrorSurfacesFromTheLoopAndRefusesTheLocation) {
    subscriptions += view->addEventListener(WebView::LOCATION_CHANGING, [] { throw std::runtime_error("listener failed"); });
    view->load(server.url("/authorize"));
    std::string caught;
    // The loop is written out because pump() would let the exception escape; here it is caught
    // around the iteration that rethrows it.
    halvane::test::runUntil(tasks, [&] {
        try {
            WebKitView::iterateMainContext();
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        return !caught.empty();
    }, 20);
    EXPECT_EQ(caught, "listener failed");
    // Drops the throwing listener, so the next pump cannot throw again, and the fixture's refusing
    // one too: no hits below means the earlier refusal held.
    subscriptions.clear();
    pump([] { return false; }, 0.3);
    EXPECT_EQ(callbackHits, 0);
}

TEST_F(WebKitViewTest, UnreachablePageIsAnError) {
    server.stop();
    view->load(server.url("/page"));
    ASSERT_TRUE(pump([&] { return !errors.empty(); }));
    EXPECT_EQ(completes, 0);
}

// Without a window manager, as on a kiosk: nobody else places the page, focuses it or gives the
// focus back.
TEST(WebKitViewOverTheAppTest, LiesAtItsViewportOverTheWindowFollowsItAndHandsTheFocusBack) {
    if (!halvane::test::ensureDisplay() || !WebKitView::isAvailable()) GTEST_SKIP() << "no X display and no Xvfb";
    Point origin{120, 40};
    int focusReturns = 0;
    WebViewHost host;
    // The view asks for the origin through this function, so changing the variable is enough to
    // move the window.
    host.origin = [&] { return origin; };
    host.returnFocus = [&] { ++focusReturns; };
    auto view = std::make_shared<WebKitView>(host);
    TaskQueue tasks;
    auto pumpUntil = [&](const std::function<bool()>& done) {
        return halvane::test::runUntil(tasks, [&] {
            WebKitView::iterateMainContext();
            return done();
        }, 20);
    };
    // The area is copied into the returned predicate, as the parameter is gone by the time it
    // runs. A view that is not shown has no area and equals none.
    auto lies = [&](Rectangle area) { return [&view, area] { return view->screenArea() == area; }; };
    auto where = [&] {
        auto area = view->screenArea().value_or(Rectangle{});
        return std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.width) + "x" +
               std::to_string(area.height);
    };

    view->attach();
    halvane::test::runFor(tasks, 0.2);
    WebKitView::iterateMainContext();
    // Attached but without a viewport, the view must stay hidden rather than appear at some
    // default place.
    EXPECT_FALSE(view->screenArea()) << "shown before it was told its place";

    view->setViewport({0, 10, 300, 400});
    // Window origin plus viewport: (120 + 0, 40 + 10) = (120, 50).
    ASSERT_TRUE(pumpUntil(lies({120, 50, 300, 400}))) << where();
    EXPECT_TRUE(pumpUntil([&] { return view->hasFocus(); }));

    origin = {200, 90};
    // Only the origin has changed: (200 + 0, 90 + 10) = (200, 100), with the size as before.
    EXPECT_TRUE(pumpUntil(lies({200, 100, 300, 400}))) << where();
    view->setViewport({0, 0, 320, 380});
    EXPECT_TRUE(pumpUntil(lies({200, 90, 320, 380}))) << where();

    view->detach();
    // The focus goes back within detach() itself, before the loop turns again.
    EXPECT_EQ(focusReturns, 1);
    EXPECT_TRUE(pumpUntil([&] { return !view->screenArea(); }));
    view->dispose();
    // Disposing after a detach must not hand the focus back a second time.
    EXPECT_EQ(focusReturns, 1);
    WebKitView::iterateMainContext();
}

}  // namespace

#endif
