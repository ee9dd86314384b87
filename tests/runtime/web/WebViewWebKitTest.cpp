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
        view = std::make_shared<WebKitView>();
        subscriptions += view->addEventListener<LocationChangeEvent>(WebView::LOCATION_CHANGING, [this](LocationChangeEvent& e) {
            changing.push_back(e.location);
            if (e.location.find("/callback") != std::string::npos) e.preventDefault();
        });
        subscriptions += view->addEventListener(WebView::COMPLETE, [this] { ++completes; });
        subscriptions += view->addEventListener<ErrorEvent>(WebView::ERROR, [this](ErrorEvent& e) { errors.push_back(e.text); });
        view->setViewport({0, 0, 400, 600});
        view->attach();
    }
    void TearDown() override {
        if (view) view->dispose();
        WebKitView::iterateMainContext();
    }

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
    ASSERT_TRUE(pump([&] { return completes > 0 || !errors.empty(); }));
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
    halvane::test::runUntil(tasks, [&] {
        try {
            WebKitView::iterateMainContext();
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        return !caught.empty();
    }, 20);
    EXPECT_EQ(caught, "listener failed");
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

}  // namespace

#endif
