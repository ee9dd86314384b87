/*
 * Runs the search screen against a small HTTP server on this machine, from the tap on the button
 * to the strips or the message shown. The server answers on its own threads while the test runs
 * frames, so a query can be held back to look at the screen in between. The view's start and
 * complete events are gathered in one list, and tests count the completes to know when an answer
 * has been dealt with. Held queries must be released before a test waits for everything to settle.
 */
#include "SearchView/SearchView.h"
#include "SearchView/SearchViewUsersListTitleItemView.h"

#include "graphics/FTELabel.h"
#include "graphics/TextMeasurer.h"
#include "lists/ListsFixture.h"
#include "lists/PhotoStreamsList.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/animation/TimerScheduler.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/events/TextInputEvent.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "service/v1/Instagram.h"
#include "support/LoopbackServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace halvane::test {
namespace {

// A photo service that answers searches as the query asks: "twelve" finds 12 accounts, "none"
// none, "fail" fails; a query starting with "held" finds one account named after it, but only
// once the test releases it. Every account's photo list is empty.
class SearchService {
public:
    SearchService() {
        // Any query without a rule of its own, "none" among them, falls through to an empty list
        // with status 200. No results and a failure thus differ in the response itself.
        server.server.Get("/v1/users/search", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string query = request.get_param_value("q");
            if (query == "fail") {
                response.status = 500;
                response.set_content(R"({"meta":{"code":500,"error_type":"APIError","error_message":"down"}})",
                                     "application/json");
                return;
            }
            nlohmann::json users = nlohmann::json::array();
            if (query == "twelve") {
                for (int i = 1; i <= 12; ++i) users.push_back(user("found" + std::to_string(i)));
            } else if (query.starts_with("held")) {
                // Blocks this server thread until release(). The count goes up before the wait, so
                // waitForHeld() can tell that the request has arrived; the wait gives up the lock,
                // so other threads can get in meanwhile.
                std::unique_lock lock(mutex_);
                ++waiting_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                users.push_back(user(query));
            }
            response.set_content(nlohmann::json{{"meta", {{"code", 200}}}, {"data", users}}.dump(), "application/json");
        });
        server.server.Get(R"(/v1/users/[^/]+/media/recent/?)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"meta":{"code":200},"data":[],"pagination":{}})", "application/json");
        });
        server.start();
    }
    // Wakes a handler that still waits, which would otherwise keep its server thread blocked.
    ~SearchService() { release(); }

    static nlohmann::json user(const std::string& name) {
        return {{"id", "id-" + name}, {"username", name}, {"full_name", name}, {"profile_picture", ""}};
    }
    // Blocks until `count` held searches wait at the service.
    bool waitForHeld(int count) {
        // Gives up after five seconds and returns false, so a request that never comes fails the
        // test and does not hang it.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_ >= count; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        // Stays set for the life of the service: held queries sent after a release are answered at
        // once.
        released_ = true;
        changed_.notify_all();
    }

    LoopbackServer server;

private:
    // Guards waiting_ and released_, which the server's threads and the test's thread both use.
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool released_ = false;
};

// Sets up the text measurer, the cache and the service client before the view is made, and takes
// them down after the view is gone. The service member is already running by then, since its
// constructor starts the server, so its address can go into the settings.
class SearchViewTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        TextMeasurer::initInstance();
        TextMeasurer::initTextBoxLineHeight();
        UsersAndTagsCache::initInstance();
        store = std::make_unique<runtime::EncryptedLocalStore>(runtime::LocalDatabase::open(dir / "store.db"));
        Instagram::initInstance({InstagramSettings::forBaseURL(service.server.url("")), http, *store, tasks,
                                 [] { return std::shared_ptr<runtime::WebView>(); }, nullptr,
                                 [] { return runtime::Point{540, 960}; }});
        Instagram::instance().accessToken = "token";
        // The counter is static and would carry over from the test before.
        SearchView::searchCount = 0;
        view = stage->addChild(std::make_shared<SearchView>(timers));
        view->validate();
        frames(1);
        // The view has been laid out and has run a frame by now, so the list holds only what the
        // test's own searches bring about.
        started = view->addEventListener(SearchView::SEARCH_STARTED, [this] { events.push_back("started"); });
        completed = view->addEventListener(SearchView::SEARCH_COMPLETE, [this] { events.push_back("complete"); });
    }
    void TearDown() override {
        // Comes first, because a search still held would keep settle() from seeing its answer.
        service.release();
        settle();
        view.reset();
        Instagram::resetInstance();
        UsersAndTagsCache::resetInstance();
        ListsTest::TearDown();
    }

    SearchViewUsersListTitleItemView& row() { return *view->titleRow(); }
    runtime::TextInput& box() { return *row().textBox(); }
    bool buttonEnabled() { return row().searchButton()->enabled(); }
    std::vector<std::string> stripNames() {
        std::vector<std::string> names;
        // A stream that is not a user becomes "?", so it fails the comparison with the expected
        // names and is not passed over.
        for (const auto& stream : view->list()->photoStreams()) {
            auto user = std::dynamic_pointer_cast<User>(stream);
            names.push_back(user ? user->userName : "?");
        }
        return names;
    }
    // A hidden label counts as empty whatever text it still holds.
    std::string shownLabel() { return view->label()->visible() ? view->label()->getText().value_or("") : ""; }
    void type(const std::string& text) {
        // Goes to the stage and not to the box, so the box must have the focus first, as it would
        // with a real keyboard.
        runtime::TextInputEvent event(runtime::TextInputEvent::TEXT_INPUT, text);
        stage->broadcastEvent(event);
    }
    void key(int code) { stage->dispatchKeyEvent(runtime::KeyboardEvent::KEY_DOWN, code); }
    // Types the query into the box and taps the search button.
    void searchFor(const std::string& query) {
        // setText() replaces what an earlier search left in the box. The frame lets the row catch
        // up before the button's place is read.
        box().setFocus();
        box().setText(query);
        frames(1);
        const runtime::Rectangle button = row().searchButton()->getBounds(nullptr);
        tap(*stage, button.x + button.width / 2, button.y + button.height / 2);
    }
    // The number is the total since SetUp() and not since the last search: a test's second search
    // waits for 2.
    bool untilAnswered(std::size_t completes) {
        return framesUntil([&] { return std::count(events.begin(), events.end(), "complete") >= long(completes); });
    }

    // Members are destroyed from the last to the first, so the subscriptions go before the view,
    // the view before the timers it was given, and the store before the folder that holds its
    // database.
    TempDir dir;
    SearchService service;
    runtime::TimerScheduler timers;
    std::unique_ptr<runtime::EncryptedLocalStore> store;
    std::shared_ptr<SearchView> view;
    std::vector<std::string> events;
    runtime::Subscription started, completed;
};

TEST_F(SearchViewTest, TheButtonIsOnOnlyWithTextAndOffWhileASearchRuns) {
    EXPECT_FALSE(buttonEnabled());
    box().setFocus();
    type("a");
    EXPECT_TRUE(buttonEnabled());
    key(runtime::KeyboardEvent::BACKSPACE);
    EXPECT_FALSE(buttonEnabled());

    searchFor("held");
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    EXPECT_FALSE(buttonEnabled());
    EXPECT_EQ(shownLabel(), "Searching...");
    EXPECT_NE(view->label()->filter(), nullptr);
    // Neither typing nor a second tap meanwhile starts another.
    box().setFocus();
    // The letter still lands in the box, which then reads "helds", but it must not turn the button
    // on again.
    type("s");
    EXPECT_FALSE(buttonEnabled());
    key(runtime::KeyboardEvent::RETURN);
    const runtime::Rectangle button = row().searchButton()->getBounds(nullptr);
    tap(*stage, button.x + button.width / 2, button.y + button.height / 2);
    // Return and the tap both came while the first search was held, and neither was counted.
    EXPECT_EQ(SearchView::searchCount, 1);

    service.release();
    ASSERT_TRUE(untilAnswered(1));
    EXPECT_TRUE(buttonEnabled());
    EXPECT_EQ(shownLabel(), "");
    EXPECT_EQ(view->label()->filter(), nullptr);
    EXPECT_EQ(stripNames(), std::vector<std::string>{"held"});
    // The box now reads "helds": a search from Return in the box.
    box().setFocus();
    key(runtime::KeyboardEvent::RETURN);
    // The count goes up with the key press itself, so no answer has to be awaited.
    EXPECT_EQ(SearchView::searchCount, 2);
}

// The service sends twelve accounts and the screen keeps the first ten, found1 to found10, without
// sorting them: by name, found10 would come before found2.
TEST_F(SearchViewTest, AnswersShowAtMostTenStripsInTheServicesOrder) {
    searchFor("twelve");
    ASSERT_TRUE(untilAnswered(1));
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i) expected.push_back("found" + std::to_string(i));
    EXPECT_EQ(stripNames(), expected);
    EXPECT_EQ(shownLabel(), "");
    // The users are the cache's, so an account opened elsewhere in this refresh is the same one.
    EXPECT_EQ(view->list()->photoStreams()[0], UsersAndTagsCache::instance().getUserByUserName("found1"));
}

TEST_F(SearchViewTest, NothingFoundAndFailureSayWhy) {
    struct Case {
        const char* query;
        const char* label;
    };
    for (const auto& [query, label] : {Case{"none", "No results"}, Case{"fail", "Search is unavailable, please try again later"}}) {
        const auto before = events.size();
        searchFor(query);
        // Each search adds two events, started and complete, so half the list is the number of
        // searches done. The first round waits for 0 / 2 + 1 = 1 complete, the second for 2 / 2 +
        // 1 = 2. A failed search must send its complete event too.
        ASSERT_TRUE(untilAnswered(before / 2 + 1)) << query;
        EXPECT_EQ(shownLabel(), label) << query;
        EXPECT_EQ(view->label()->filter(), nullptr) << query;
        EXPECT_TRUE(stripNames().empty()) << query;
        EXPECT_TRUE(buttonEnabled()) << query;
    }
    EXPECT_EQ(SearchView::searchCount, 2);
    // Centred on the screen.
    frames(1);
    const auto* label = view->label().get();
    // The position is cut to whole pixels: a label 100 wide stands at 270 - 50 = 220.
    EXPECT_EQ(label->x(), int(540 / 2.0 - label->width() / 2));
    EXPECT_EQ(label->y(), int(960 / 2.0 - label->height() / 2));
}

TEST_F(SearchViewTest, ANewSearchClearsTheOldResultsBeforeItsAnswer) {
    searchFor("twelve");
    ASSERT_TRUE(untilAnswered(1));
    ASSERT_EQ(view->list()->stripCount(), 10);
    searchFor("held");
    // The held query makes this certain: no answer can have come yet, so the search itself emptied
    // the list.
    EXPECT_EQ(view->list()->stripCount(), 0);
    EXPECT_EQ(box().text(), "held");
    service.release();
    ASSERT_TRUE(untilAnswered(2));
    EXPECT_EQ(stripNames(), std::vector<std::string>{"held"});
}

TEST_F(SearchViewTest, OnlyTheLatestSearchsAnswerIsShown) {
    // Calls search() directly, because the button is off while a search runs and could not start
    // the second one.
    view->search("held-first");
    // Makes sure the first request is at the service before the second is sent, so the two are
    // truly under way together.
    ASSERT_TRUE(service.waitForHeld(1));
    view->search("twelve");
    ASSERT_TRUE(untilAnswered(1));
    // Only now may the older answer come, after the newer one is on screen. It must neither
    // replace the ten strips nor send a second complete event.
    service.release();
    settle();
    frames(2);
    EXPECT_EQ(view->list()->stripCount(), 10);
    EXPECT_EQ(std::count(events.begin(), events.end(), "complete"), 1);
}

TEST_F(SearchViewTest, AnAnswerAfterTheScreenWentIsIgnored) {
    searchFor("held");
    ASSERT_TRUE(service.waitForHeld(1));
    std::weak_ptr<SearchView> gone = view;
    // The stage and the fixture drop their references here. The expired weak pointer then shows
    // that the running search does not keep the view alive.
    stage->removeChild(view.get(), true);
    view.reset();
    EXPECT_TRUE(gone.expired());
    service.release();
    settle();
    frames(2);
    // No complete event follows, although the service did answer after the release.
    EXPECT_TRUE(events == std::vector<std::string>{"started"});
}

}  // namespace
}  // namespace halvane::test
