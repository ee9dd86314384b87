#pragma once

#include "service/v1/Instagram.h"

#include "app/Analytics.h"
#include "app/Constants.h"
#include "model/Photo.h"
#include "model/User.h"
#include "model/UserEvent.h"
#include "runtime/core/Log.h"
#include "runtime/net/HttpEvents.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/web/HeadlessWebView.h"
#include "service/v1/EventWithError.h"
#include "service/WebViewCloseBar.h"
#include "support/RecordingAnalyticsService.h"
#include "support/ServiceFixture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace halvane::test {

using namespace std::chrono_literals;
using photoservice::FaultKind;

// A fault of the stand-in: `kind` on paths fully matching `pattern`.
inline photoservice::Fault fault(std::string pattern, photoservice::FaultKind kind, int latencyMs = 0, int status = 500,
                                 nlohmann::json meta = nullptr, int times = -1) {
    photoservice::Fault f;
    f.pathPattern = std::move(pattern);
    f.kind = kind;
    f.latencyMs = latencyMs;
    f.status = status;
    f.meta = std::move(meta);
    // At the default of -1 a fault goes on answering request after request; with 1 it is spent on
    // the first match.
    f.times = times;
    return f;
}

inline photoservice::Options serviceOptions(bool autoApprove) {
    auto options = ServiceFixture::smallServiceOptions();
    options.autoApprove = autoApprove;
    return options;
}

// What one request handed to its handlers.
// Notes how many requests the client had started when the view was hidden.
class ObservedWebView : public runtime::HeadlessWebView {
public:
    using HeadlessWebView::HeadlessWebView;
    void detach() override {
        // Counted before the base class detaches, and only while attached, so a repeated detach
        // does not overwrite the figure. hasInstance() covers a view that outlives the client.
        if (isAttached() && Instagram::hasInstance()) requestsWhenHidden = Instagram::instance().requestsInFlight();
        HeadlessWebView::detach();
    }
    std::optional<std::size_t> requestsWhenHidden;
};

struct Outcome {
    bool completed = false;
    bool failed = false;
    std::string failureType;
    // Stays 0 for a failure that is not an IOErrorEvent, so 0 does not mean that no answer came.
    int status = 0;
    nlohmann::json data;
    bool done() const { return completed || failed; }
};

class InstagramTest : public testing::Test {
protected:
    explicit InstagramTest(bool autoApprove = true) : fx(serviceOptions(autoApprove)) {}

    void SetUp() override {
        store = std::make_unique<runtime::EncryptedLocalStore>(runtime::LocalDatabase::open(dir / "store.db"));
        createInstagram();
    }
    void TearDown() override {
        // The client was built on the store and the fixture's HTTP client, which are members and
        // die after TearDown, so it has to go first.
        Instagram::resetInstance();
        Analytics::resetInstance();
        Constants::reset();
    }

    void createInstagram() {
        auto settings = InstagramSettings::forBaseURL(fx.baseURL);
        // The deadline is handed over at creation: a test that changes apiDeadline must reset the
        // client and call this again.
        settings.apiRequestDeadline = apiDeadline;
        Instagram::initInstance({settings, fx.http, *store, fx.tasks,
                                 [this] {
                                     ++webViewsMade;
                                     auto view = std::make_shared<ObservedWebView>(fx.http, cookies);
                                     lastWebView = view;
                                     subscriptions += view->addEventListener<runtime::LocationChangeEvent>(
                                         runtime::WebView::LOCATION_CHANGE, [this](runtime::LocationChangeEvent& e) {
                                             committedLocations.push_back(e.location);
                                         });
                                     return std::shared_ptr<runtime::WebView>(view);
                                 },
                                 nullptr, [] { return runtime::Point{540, 960}; }});
        subscriptions += client().addEventListener(Instagram::LOGGED_IN, [this] { ++loggedInCount; });
        subscriptions += client().addEventListener(Instagram::INSTAGRAM_ERROR, [this] { ++errorCount; });
        subscriptions += client().addEventListener(Instagram::INSTAGRAM_WEB_VIEW_CLOSED, [this] { ++closedCount; });
    }

    Instagram& client() { return Instagram::instance(); }

    std::optional<std::string> storedToken() { return store->getItem(Instagram::ACCESS_TOKEN_KEY); }

    void logInWithStoredToken() {
        token = fx.service.issueToken();
        // The token has to be stored before login(), which picks it up from there. The log is
        // cleared at the end so that tests count just their own requests.
        store->setItem(Instagram::ACCESS_TOKEN_KEY, token);
        client().login();
        ASSERT_TRUE(fx.runUntil([&] { return client().isLoggedIn(); }));
        fx.service.clearRequestLog();
    }

    // Handlers that fill an Outcome.
    std::pair<InstagramCompleteHandler, InstagramErrorHandler> into(std::shared_ptr<Outcome> outcome) {
        // The handlers share ownership of the outcome, so an answer that arrives after the test's
        // own pointer is gone still has somewhere to write.
        return {[outcome](InstagramURLLoader& loader) {
                    outcome->completed = true;
                    outcome->data = loader.data;
                },
                [outcome](InstagramURLLoader& loader, runtime::Event& failure) {
                    outcome->failed = true;
                    outcome->failureType = failure.type();
                    if (auto* io = dynamic_cast<runtime::IOErrorEvent*>(&failure)) outcome->status = io->status;
                    outcome->data = loader.data;
                }};
    }

    // Runs one operation to its answer.
    template <class Call>
    std::shared_ptr<Outcome> run(Call call) {
        auto outcome = std::make_shared<Outcome>();
        auto [onComplete, onError] = into(outcome);
        call(std::move(onComplete), std::move(onError));
        // EXPECT instead of ASSERT, because the fatal form needs a function that returns void. On
        // a time-out the outcome comes back with done() still false.
        EXPECT_TRUE(fx.runUntil([&] { return outcome->done(); }));
        return outcome;
    }

    // Declared before the store and so destroyed after it, which keeps the directory there until
    // the database is closed.
    test::TempDir dir;
    ServiceFixture fx;
    std::unique_ptr<runtime::EncryptedLocalStore> store;
    runtime::SubscriptionBag subscriptions;
    std::string token;
    int webViewsMade = 0;
    std::weak_ptr<ObservedWebView> lastWebView;
    // One browser: the views of successive pages share their cookies.
    std::shared_ptr<runtime::HttpCookieJar> cookies = std::make_shared<runtime::HttpCookieJar>();
    std::vector<std::string> committedLocations;
    int loggedInCount = 0, errorCount = 0, closedCount = 0;
    std::chrono::milliseconds apiDeadline = InstagramSettings().apiRequestDeadline;
};

// A fault that answers with `body` as it stands.
inline photoservice::Fault fixedBody(std::string pattern, std::string body, int status = 200) {
    auto f = fault(std::move(pattern), photoservice::FaultKind::FixedBody, 0, status);
    f.body = std::move(body);
    return f;
}

}  // namespace halvane::test
