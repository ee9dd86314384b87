// The Mastodon-compatible back end against the stand-in's Mastodon and Pixelfed dialects over
// loopback, and against small loopback servers for answers the stand-in does not give.
#include "service/mastodon/MastodonBackend.h"

#include "runtime/animation/TimerScheduler.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/web/HeadlessWebView.h"
#include "service/FollowableUser.h"
#include "service/LikeablePhoto.h"
#include "service/mastodon/Entities.h"
#include "service/mastodon/Pkce.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFixture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>

namespace halvane::test {
namespace {

using namespace std::chrono_literals;
using photoservice::Dialect;

// Milliseconds since the epoch as a double, the unit and type of the clock that Session hands to
// the back end.
double systemNowMs() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// With posts at 0 the small service's own seed sizes stay as they are; a positive count replaces
// them and raises the followed accounts to 30.
photoservice::Options dialectOptions(Dialect dialect, int posts = 0) {
    auto options = ServiceFixture::smallServiceOptions();
    if (posts > 0) {
        // Each tricky look goes to a followed account of its own.
        options.seedSize.posts = posts;
        options.seedSize.followedAccounts = 30;
    }
    options.dialect = dialect;
    // Nobody is there to press a button in the headless web view, so the service has to approve
    // the sign-in by itself.
    options.autoApprove = true;
    return options;
}

// The outcome of one asynchronous call. While both members are empty the call is still pending, so
// a wait that timed out can be told from a failure.
template <class T>
struct Answer {
    std::optional<T> value;
    std::optional<ServiceError> error;
    bool done() const { return value || error; }
};

// A back end on its own store, web views that share one browser's cookies, timers and a wall clock
// that move only when the test says.
class Session {
public:
    // The store is opened before make() runs, because the back end is given a reference to it.
    Session(runtime::HttpClient& http, runtime::TaskQueue& tasks, std::string server)
        : http_(http), tasks_(tasks), server_(std::move(server)) {
        store = std::make_unique<runtime::EncryptedLocalStore>(runtime::LocalDatabase::open(dir.path() / "store.db"));
        make();
    }

    // Plays a restart of the app: the back end is replaced while the store, cookies, timers and
    // clock live on. The old one is destroyed first, so two back ends never work on the same
    // store. The counters and the error list are not reset, so a test that calls this again has to
    // compare with an earlier count.
    void make() {
        backend.reset();
        auto settings = MastodonSettings::forServer(server_);
        // Three seconds here is what lets advance(3) make exactly one retry of a partial feed due.
        // Change one and the loops that step by three must follow.
        settings.partialRetryDelayMs = 3000;
        backend = std::make_unique<MastodonBackend>(MastodonDependencies{
            settings, http_, *store, tasks_, timers,
            [this] {
                // Counting here lets a test prove that a sign-in from stored data opened no web
                // view.
                ++webViewsMade;
                return std::shared_ptr<runtime::WebView>(std::make_shared<runtime::HeadlessWebView>(http_, cookies));
            },
            nullptr, nullptr, [this] { return nowMs; }});
        // These subscriptions belonged to the previous back end; the new one needs its own, or
        // signIns and errors would stop moving.
        subscriptions.clear();
        subscriptions += backend->addEventListener(PhotoBackend::LOGGED_IN, [this] { ++signIns; });
        subscriptions += backend->addEventListener<ServiceErrorEvent>(
            PhotoBackend::SERVICE_ERROR, [this](ServiceErrorEvent& e) { errors.push_back(e.error); });
    }

    // Moves both clocks on.
    void advance(double seconds) {
        // The wall clock counts milliseconds and the timers seconds, so advance(3) adds 3000 to
        // one and 3 to the other. The wall clock moves first, so that a callback run by the timers
        // already reads the new time.
        nowMs += seconds * 1000;
        timerSeconds += seconds;
        // The scheduler takes an absolute time, which is why the sum is kept in timerSeconds
        // instead of passing the step.
        timers.advanceTo(timerSeconds);
    }

    // Makes the pair of callbacks that fill an answer. Both share its ownership, so a reply that
    // arrives after the waiting code has given up still writes to live memory.
    template <class T>
    static std::pair<Reply<T>, Fail> into(std::shared_ptr<Answer<T>> answer) {
        return {[answer](T value) { answer->value = std::move(value); },
                [answer](const ServiceError& error) { answer->error = error; }};
    }

    // The order of the members matters, as they are destroyed in reverse: subscriptions go before
    // the back end, the back end before the timers, cookies and store it uses, and the directory
    // last, after the database inside it.
    TempDir dir;
    std::unique_ptr<runtime::EncryptedLocalStore> store;
    std::shared_ptr<runtime::HttpCookieJar> cookies = std::make_shared<runtime::HttpCookieJar>();
    runtime::TimerScheduler timers;
    double timerSeconds = 0;
    // Starts at the real time, so that absolute times in a server's answers, such as a rate
    // limit's reset, lie sensibly against it. From then on only advance() moves it.
    double nowMs = systemNowMs();
    std::unique_ptr<MastodonBackend> backend;
    runtime::SubscriptionBag subscriptions;
    int signIns = 0;
    int webViewsMade = 0;
    std::vector<ServiceError> errors;

private:
    // Only references are held, so the client and the task queue must outlive the session; the
    // fixtures declare their ServiceFixture before it.
    runtime::HttpClient& http_;
    runtime::TaskQueue& tasks_;
    std::string server_;
};

// Each test of this suite runs once per dialect. Where the two servers differ, the expectations
// branch on pixelfed().
class MastodonBackendTest : public testing::TestWithParam<Dialect> {
protected:
    explicit MastodonBackendTest(int posts = 0) : fx(dialectOptions(GetParam(), posts)), s(fx.http, fx.tasks, fx.baseURL) {}

    // Signs in and waits for either outcome. The count from before is needed because signIns adds
    // up over a session, so a second sign-in would otherwise look finished at once. Recorded
    // errors are never cleared either: one from earlier ends the wait immediately, and the result
    // then rests on signIns alone.
    bool signIn() {
        const int before = s.signIns;
        s.backend->login();
        return fx.runUntil([&] { return s.signIns > before || !s.errors.empty(); }) && s.signIns > before;
    }

    // Turns a callback-style request into a blocking one: it hands call the two callbacks, then
    // runs the fixture until one has fired. After a timeout the expectation fails and the answer
    // comes back with neither value nor error, so callers must check before they read it.
    template <class T, class Call>
    std::shared_ptr<Answer<T>> run(Call call) {
        auto answer = std::make_shared<Answer<T>>();
        auto [onValue, onError] = Session::into<T>(answer);
        call(std::move(onValue), std::move(onError));
        EXPECT_TRUE(fx.runUntil([&] { return answer->done(); }));
        return answer;
    }

    // Stored entries are named by a prefix followed by the server's address, which keeps the data
    // of different servers apart.
    std::string key(std::string_view prefix) const { return std::string(prefix) + fx.baseURL; }
    bool pixelfed() const { return GetParam() == Dialect::Pixelfed; }

    // Must stay above s, which is built from its client, queue and address and has to be gone
    // before they are.
    ServiceFixture fx;
    Session s;
};

TEST_P(MastodonBackendTest, SignsInOnceWithPkceAndStateAndKeepsTheTokenOutOfEveryAddress) {
    ASSERT_TRUE(signIn());
    const auto apps = fx.requests("/api/v1/apps");
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(ServiceFixture::value(apps[0].form, "client_name"), "Halvane");
    EXPECT_EQ(ServiceFixture::value(apps[0].form, "scopes"), "read write follow");
    EXPECT_EQ(ServiceFixture::value(apps[0].form, "redirect_uris"), MastodonSettings::DEFAULT_REDIRECT_URL);

    const auto authorize = fx.requests("/oauth/authorize");
    ASSERT_EQ(authorize.size(), 1u);
    const auto& query = authorize[0].query;
    EXPECT_EQ(ServiceFixture::value(query, "response_type"), "code");
    EXPECT_EQ(ServiceFixture::value(query, "code_challenge_method"), "S256");
    // An S256 challenge is a SHA-256 digest in base64url without padding: 32 bytes are 256 bits,
    // and at 6 bits a character that takes 43 characters.
    EXPECT_EQ(ServiceFixture::value(query, "code_challenge").size(), 43u);
    EXPECT_GE(ServiceFixture::value(query, "state").size(), 32u);
    EXPECT_EQ(ServiceFixture::value(query, "scope"), "read write follow");

    const auto token = fx.requests("/oauth/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(ServiceFixture::value(token[0].form, "grant_type"), "authorization_code");
    // The fixture reports a missing field as "<absent>", so this checks only that a verifier was
    // sent, not its content.
    EXPECT_NE(ServiceFixture::value(token[0].form, "code_verifier"), "<absent>");

    // The stand-in refuses a token in an address with a 401; none was sent so.
    for (const auto& record : fx.requests())
        EXPECT_EQ(ServiceFixture::value(record.query, "access_token"), "<absent>") << record.path;

    const auto state = fx.service.mastodonState();
    // The session key joins the server's address and the account's id with a bar, since an id
    // means something only on its own server.
    EXPECT_EQ(s.backend->sessionKey(), fx.baseURL + "|" + state["demo_account_id"].get<std::string>());
    ASSERT_TRUE(s.store->getItem(key(MastodonBackend::TOKEN_KEY)));
    ASSERT_TRUE(s.store->getItem(key(MastodonBackend::CLIENT_KEY)));

    // The next start: the stored token and registration, no web view.
    fx.service.clearRequestLog();
    // A new back end over the same store. It has to know whose session is stored before any
    // sign-in, hence the check of storedSessionKey() ahead of signIn().
    s.make();
    EXPECT_EQ(s.backend->storedSessionKey(), fx.baseURL + "|" + state["demo_account_id"].get<std::string>());
    const int views = s.webViewsMade;
    ASSERT_TRUE(signIn());
    EXPECT_EQ(s.webViewsMade, views);
    // The log was cleared before the restart, so an empty result means that the second sign-in
    // neither registered the app nor went through authorization again.
    EXPECT_TRUE(fx.requests("/api/v1/apps").empty());
    EXPECT_TRUE(fx.requests("/oauth/").empty());
}

TEST_P(MastodonBackendTest, SignOutRevokesTheTokenWhereTheServerCanAndForgetsIt) {
    ASSERT_TRUE(signIn());
    // Copied out now, because signing out removes it from the store and the check at the end still
    // has to send it.
    const auto token = *s.store->getItem(key(MastodonBackend::TOKEN_KEY));
    bool done = false;
    s.backend->logout([&] { done = true; });
    ASSERT_TRUE(fx.runUntil([&] { return done; }));
    EXPECT_FALSE(s.backend->isLoggedIn());
    EXPECT_FALSE(s.store->getItem(key(MastodonBackend::TOKEN_KEY)));
    EXPECT_EQ(s.backend->storedSessionKey(), "");
    const auto revoke = fx.requests("/oauth/revoke");
    ASSERT_EQ(revoke.size(), 1u);
    // Pixelfed has no such endpoint and answers 404. Signing out must still complete and forget
    // the token locally, as the checks above demand for both dialects.
    EXPECT_EQ(revoke[0].status, pixelfed() ? 404 : 200);

    // On Mastodon the old token is refused from now on.
    runtime::HttpRequest check = runtime::HttpRequest::get(fx.baseURL + "/api/v1/accounts/verify_credentials");
    // Sent past the back end, which no longer holds the token. On Pixelfed nothing was revoked, so
    // there the same token still gets a 200.
    check.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
    int status = 0;
    auto transfer = fx.http.start(check, [&](runtime::HttpResponse& answer) { status = answer.status; });
    ASSERT_TRUE(fx.runUntil([&] { return status != 0; }));
    EXPECT_EQ(status, pixelfed() ? 200 : 401);
}

TEST_P(MastodonBackendTest, ARefusedTokenLeadsToOneNewSignInAndARefusalRightAfterFails) {
    // Planted before the first sign-in, so the back end finds a stored token that the server
    // refuses and has to fall back to authorization.
    s.store->setItem(key(MastodonBackend::TOKEN_KEY), "not-a-token");
    ASSERT_TRUE(signIn());
    EXPECT_EQ(fx.requests("/oauth/authorize").size(), 1u);

    const std::string postID = fx.service.mastodonState()["fixtures"]["thread"]["status_id"];
    auto first = run<PostRecord>([&](auto onPost, auto onError) { s.backend->post(postID, onPost, onError); });
    ASSERT_TRUE(first->value);
    EXPECT_EQ(first->value->id, postID);

    // Every status refused: one sign-in more, then the request fails.
    photoservice::Fault refuse;
    // The pattern covers statuses but not the sign-in's own addresses. The new sign-in therefore
    // succeeds, and it is the repeated request with the fresh token that is refused again.
    refuse.pathPattern = "/api/v1/statuses/.*";
    refuse.kind = photoservice::FaultKind::ErrorStatus;
    refuse.status = 401;
    fx.service.addFault(refuse);
    auto refused = run<PostRecord>([&](auto onPost, auto onError) { s.backend->post(postID, onPost, onError); });
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->kind, ServiceError::Kind::TokenRejected);
    // One authorization came from the planted token and one from the first 401 here. A third would
    // mean that the back end keeps signing in for as long as it is refused.
    EXPECT_EQ(fx.requests("/oauth/authorize").size(), 2u);
}

TEST_P(MastodonBackendTest, TheFollowListIsPagedThroughItsLinksToTheEnd) {
    ASSERT_TRUE(signIn());
    std::set<std::string> ids;
    std::optional<Cursor> cursor;
    int pages = 0;
    // The first round asks without a cursor; after that each page's older cursor leads to the
    // next, and an empty one ends the list.
    do {
        auto page = run<Page<AccountRef>>([&](auto onPage, auto onError) { s.backend->following(cursor, onPage, onError); });
        ASSERT_TRUE(page->value) << page->error->report;
        for (const auto& account : page->value->items) ids.insert(account.id);
        cursor = page->value->older;
        // Stops the test if the cursors never run out, for example when a page keeps pointing to
        // itself.
        ASSERT_LT(++pages, 50);
    } while (cursor);
    // The set drops accounts that were served twice, so equal counts mean that paging skipped none
    // of them.
    EXPECT_EQ(int(ids.size()), fx.service.seedInfo().followedCount);
    EXPECT_GE(pages, 1);
}

TEST_P(MastodonBackendTest, FeedAndAccountPagesHoldOnlyPostsWithPictures) {
    ASSERT_TRUE(signIn());
    std::optional<Cursor> cursor;
    // Kept outside the page loop, so the order is checked across the border between two pages and
    // not just within each.
    std::string previous;
    int posts = 0;
    for (int pages = 0; pages < 4; ++pages) {
        auto page = run<Page<PostRecord>>([&](auto onPage, auto onError) { s.backend->homeFeed(cursor, onPage, onError); });
        ASSERT_TRUE(page->value) << page->error->report;
        for (const auto& post : page->value->items) {
            EXPECT_TRUE(mastodon::hasPicture(post)) << post.id;
            // Newest first by the server's ids, boosts by their own.
            if (!previous.empty()) {
                // A boost takes its place in the feed by entryID, the id of the boost itself; the
                // id of the boosted post may be far older and would break the order.
                EXPECT_TRUE(s.backend->isNewer(previous, post.entryID));
            }
            previous = post.entryID;
            ++posts;
        }
        cursor = page->value->older;
        if (!cursor) break;
    }
    EXPECT_GT(posts, 0);

    const auto& own = *s.backend->signedInAccount();
    auto mine = run<Page<PostRecord>>([&](auto onPage, auto onError) { s.backend->accountPosts(own.id, std::nullopt, onPage, onError); });
    ASSERT_TRUE(mine->value);
    ASSERT_FALSE(mine->value->items.empty());
    for (const auto& post : mine->value->items) EXPECT_EQ(post.author.id, own.id);
    // Below a post: older ones only.
    const auto below = mine->value->items.front().id;
    auto older = run<Page<PostRecord>>(
        [&](auto onPage, auto onError) { s.backend->accountPosts(own.id, s.backend->cursorBelow(below), onPage, onError); });
    ASSERT_TRUE(older->value);
    // The comparison is strict, so the post the cursor was made from must not turn up again on the
    // page below it.
    for (const auto& post : older->value->items) EXPECT_TRUE(s.backend->isNewer(below, post.id));
}

TEST_P(MastodonBackendTest, AFeedBeingRebuiltIsAskedAgainLaterNeverReportedAsTheEnd) {
    ASSERT_TRUE(signIn());
    // The rebuild runs on real time while the retries wait for the session's timers, so this test
    // has to drive both.
    fx.service.rebuildHomeFeed(800ms);
    auto answer = std::make_shared<Answer<Page<PostRecord>>>();
    auto [onPage, onError] = Session::into<Page<PostRecord>>(answer);
    s.backend->homeFeed(std::nullopt, onPage, onError);
    // Waits until the first request is both logged and finished; only then does the quiet spell
    // that follows say anything about retries.
    ASSERT_TRUE(fx.runUntil([&] { return fx.requests("/api/v1/timelines/home").size() == 1 && s.backend->client().inFlight() == 0; }));
    fx.runFor(200ms);
    EXPECT_FALSE(answer->done());
    EXPECT_EQ(fx.requests("/api/v1/timelines/home").size(), 1u);  // nothing before the retry's time
    // The retries are the timers' to make; the server's rebuild takes real time.
    for (int i = 0; i < 20 && !answer->done(); ++i) {
        // Each round makes one retry due and then gives the server 300 ms of real time, so the 800
        // ms rebuild is over after about three rounds. The cap of 20 keeps a broken retry from
        // looping forever.
        s.advance(3);
        fx.runFor(300ms);
    }
    ASSERT_TRUE(answer->value);
    EXPECT_FALSE(answer->value->items.empty());
    EXPECT_GE(fx.requests("/api/v1/timelines/home").size(), 2u);

    // A feed that stays partial fails after a few tries.
    fx.service.rebuildHomeFeed(600s);
    auto stuck = std::make_shared<Answer<Page<PostRecord>>>();
    auto [onStuck, onStuckError] = Session::into<Page<PostRecord>>(stuck);
    s.backend->homeFeed(std::nullopt, onStuck, onStuckError);
    for (int i = 0; i < 40 && !stuck->done(); ++i) {
        s.advance(3);
        fx.runFor(50ms);
    }
    ASSERT_TRUE(stuck->error);
    EXPECT_EQ(stuck->error->kind, ServiceError::Kind::Server);
    // The error keeps the status 206, although that is a success code in HTTP: a feed that never
    // gets complete counts as a failure of the server.
    EXPECT_EQ(stuck->error->status, 206);
}

TEST_P(MastodonBackendTest, After429NothingIsSentBeforeTheResetThenEveryRequestGoesThrough) {
    ASSERT_TRUE(signIn());
    const std::string self = s.backend->signedInAccount()->id;
    // Set after the sign-in, so that its requests do not use up the budget of three per 60
    // seconds.
    fx.service.setMastodonRateLimit(3, 60);
    std::vector<std::shared_ptr<Answer<AccountInfo>>> answers;
    // Starts a request without waiting for it, since the test needs several under way at once.
    auto ask = [&] {
        auto answer = std::make_shared<Answer<AccountInfo>>();
        auto [onAccount, onError] = Session::into<AccountInfo>(answer);
        s.backend->account(self, onAccount, onError);
        answers.push_back(answer);
    };
    const std::string path = "/api/v1/accounts/" + self;
    for (int i = 0; i < 5; ++i) ask();
    // All five go out before the first refusal is known. Three fit the budget, and the other two
    // are refused and held back for another try.
    ASSERT_TRUE(fx.runUntil([&] { return fx.requests(path).size() == 5 && s.backend->client().inFlight() == 0; }));
    EXPECT_TRUE(s.backend->client().pausedUntilMs());
    ask();  // made during the pause: it waits too
    fx.runFor(300ms);
    EXPECT_EQ(fx.requests(path).size(), 5u);
    int answered = 0;
    for (const auto& answer : answers) {
        // A request refused with 429 is not reported as failed; its answer just stays pending
        // during the pause.
        EXPECT_FALSE(answer->error);
        answered += answer->done();
    }
    EXPECT_EQ(answered, 3);

    // The server's window passes, and so does the app's wait.
    fx.service.setClockOffset(61s);
    s.advance(61);
    ASSERT_TRUE(fx.runUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](const auto& answer) { return answer->done(); });
    }));
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer->value) << answer->error->report;
        EXPECT_EQ(answer->value->id, self);
    }
    // Five requests from the first burst, two of them sent again, and the one made during the
    // pause: 5 + 2 + 1 = 8. The last three use up the new window's budget of three.
    EXPECT_EQ(fx.requests(path).size(), 8u);
    // The new window's budget is spent again: the next request waits for its reset.
    EXPECT_TRUE(s.backend->client().pausedUntilMs());
}

TEST_P(MastodonBackendTest, LikesAndFollowsTakeTheirStateFromTheAnswer) {
    ASSERT_TRUE(signIn());
    const auto fixtures = fx.service.mastodonState()["fixtures"];
    // A locked account approves its followers by hand, so the server's answer to a follow is
    // Requested. Code that merely assumed success would report the account as followed.
    const std::string locked = fixtures["locked_not_followed"]["account_id"];
    auto relation = run<Relationship>([&](auto onRel, auto onError) { s.backend->relationship(locked, onRel, onError); });
    ASSERT_TRUE(relation->value);
    EXPECT_EQ(relation->value->outgoing, FollowState::None);

    // The least a followable user needs, recording what the back end reports. Returning true from
    // beginFollowStateChange asks for a follow.
    struct User : FollowableUser {
        std::string id;
        std::optional<Relationship> heard;
        bool failed = false;
        const std::string& followID() const override { return id; }
        std::optional<bool> beginFollowStateChange() override { return true; }
        void followStateChanged(runtime::EventDispatcher&, const Relationship& r) override { heard = r; }
        void followStateChangeFailed(runtime::EventDispatcher&, const ServiceError&) override { failed = true; }
    };
    auto user = std::make_shared<User>();
    user->id = locked;
    // No callbacks are passed: the result reaches the test through the user object, which the back
    // end shares.
    s.backend->changeUserFollowState(user, nullptr, nullptr);
    ASSERT_TRUE(fx.runUntil([&] { return user->heard || user->failed; }));
    ASSERT_TRUE(user->heard);
    EXPECT_EQ(user->heard->outgoing, FollowState::Requested);

    // Only the overload with a count records anything. If the back end confirmed the like without
    // the server's count, heard would stay empty and the test would fail.
    struct Liked : LikeablePhoto {
        std::string id;
        std::optional<std::pair<bool, int>> heard;
        const std::string& mediaID() const override { return id; }
        void likeConfirmed(bool) override {}
        void likeConfirmed(bool like, int count) override { heard = {like, count}; }
    };
    const std::string postID = fixtures["thread"]["status_id"];
    auto before = run<PostRecord>([&](auto onPost, auto onError) { s.backend->post(postID, onPost, onError); });
    ASSERT_TRUE(before->value);
    // The comments of the post, oldest first.
    const auto& replies = before->value->latestReplies;
    EXPECT_FALSE(replies.empty());
    for (std::size_t i = 1; i < replies.size(); ++i) EXPECT_TRUE(s.backend->isNewer(replies[i].id, replies[i - 1].id));

    auto photo = std::make_shared<Liked>();
    photo->id = postID;
    // Asks for the opposite of the present state, so that the request really changes something; an
    // unknown state is taken as not liked.
    const bool like = !before->value->likedByMe.value_or(false);
    bool done = false;
    s.backend->setLiked(photo, like, [&] { done = true; }, nullptr);
    ASSERT_TRUE(fx.runUntil([&] { return done; }));
    ASSERT_TRUE(photo->heard);
    EXPECT_EQ(photo->heard->first, like);
    // The count has to move by one in the direction asked: from 5 likes to 6 for a like, or to 4
    // when one is taken back.
    EXPECT_EQ(photo->heard->second, before->value->likes + (like ? 1 : -1));
}

INSTANTIATE_TEST_SUITE_P(Dialects, MastodonBackendTest, testing::Values(Dialect::Mastodon, Dialect::Pixelfed),
                         [](const auto& info) { return info.param == Dialect::Pixelfed ? "Pixelfed" : "Mastodon"; });

// --- against servers of the test's own -----------------------------------------------------------

class MastodonLoopbackTest : public testing::Test {
protected:
    // A minimal server with just the endpoints a sign-in needs, plus statuses that answer badly in
    // chosen ways. The handlers are in place before the server starts, and the session comes last
    // because it needs the address that is known only then.
    MastodonLoopbackTest() {
        server.server.Post("/api/v1/apps", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"client_id":"cid","client_secret":"csecret"})", "application/json");
        });
        // Approves at once by redirecting back with a code. The state is echoed from the request
        // unless forgeState is set, which is looked up on each request, so a test can switch it
        // after the fixture is built.
        server.server.Get("/oauth/authorize", [this](const httplib::Request& request, httplib::Response& response) {
            const auto redirect = request.get_param_value("redirect_uri");
            const auto state = forgeState ? std::string("forged") : request.get_param_value("state");
            response.set_redirect(redirect + "?code=the-code&state=" + state, 302);
        });
        server.server.Post("/oauth/token", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(mutex);
            // Counted so that a test can prove a code was never exchanged.
            ++tokenRequests;
            response.set_content(R"({"access_token":"T0K3N","token_type":"Bearer"})", "application/json");
        });
        server.server.Get("/api/v1/accounts/verify_credentials", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(mutex);
            authorizations.push_back(request.get_header_value("Authorization"));
            accepts.push_back(request.get_header_value("Accept"));
            targets.push_back(request.target);
            response.set_content(R"({"id":"1","username":"me","acct":"me"})", "application/json");
        });
        // The last part of the path picks the kind of answer, so a test chooses a failure simply
        // by asking for a post with that id.
        server.server.Get(R"(/api/v1/statuses/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
            const std::string kind = request.matches[1];
            if (kind == "html") {
                response.set_content("<!DOCTYPE html><html><body>Welcome</body></html>", "text/html");
            } else if (kind == "login") {
                response.set_redirect("/login", 302);
            } else if (kind == "gateway") {
                response.status = 502;
                response.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
            } else if (kind == "limit") {
                response.status = 429;
                response.set_header("X-RateLimit-Remaining", "0");
                // So far ahead that no client could sensibly wait for it.
                response.set_header("X-RateLimit-Reset", "2999-01-01T00:00:00Z");
                response.set_content(R"({"error":"Too many requests"})", "application/json");
            } else {
                // Any other id ends here, including the "missing" of the table below.
                response.status = 404;
                response.set_content(R"({"error":"Record not found"})", "application/json");
            }
        });
        server.start();
        session = std::make_unique<Session>(fx.http, fx.tasks, server.url(""));
    }

    // Comparing with zero is enough here, as each test signs in just once on a fresh session.
    bool signIn() {
        session->backend->login();
        return fx.runUntil([&] { return session->signIns > 0 || !session->errors.empty(); }) && session->signIns > 0;
    }

    // Guards the counter and the lists, which the server's handler threads write while the test
    // reads them. It is declared before the server, as are the recorded fields, so they all
    // outlive the handlers that use them.
    std::mutex mutex;
    bool forgeState = false;
    int tokenRequests = 0;
    std::vector<std::string> authorizations, accepts, targets;
    LoopbackServer server;
    ServiceFixture fx;
    std::unique_ptr<Session> session;
};

TEST_F(MastodonLoopbackTest, TheTokenTravelsOnlyInTheAuthorizationHeader) {
    ASSERT_TRUE(signIn());
    // Held until the test ends. No request may be waited for from here on, because the handlers
    // take the same mutex and would block.
    std::lock_guard guard(mutex);
    EXPECT_EQ(tokenRequests, 1);
    ASSERT_EQ(authorizations.size(), 1u);
    EXPECT_EQ(authorizations[0], "Bearer T0K3N");
    EXPECT_EQ(accepts[0], "application/json");
    // The target includes the query, so a token appended to the address would fail this comparison
    // as well.
    EXPECT_EQ(targets[0], "/api/v1/accounts/verify_credentials");
    EXPECT_EQ(session->backend->sessionKey(), server.url("") + "|1");
}

TEST_F(MastodonLoopbackTest, ARedirectWithAnotherStateIsRefusedAndItsCodeNeverExchanged) {
    // Has to be set before the sign-in starts, since the forged state goes out with the
    // authorization redirect.
    forgeState = true;
    EXPECT_FALSE(signIn());
    ASSERT_EQ(session->errors.size(), 1u);
    EXPECT_FALSE(session->backend->isLoggedIn());
    // The web view must be let go after a refusal too, not just after a successful sign-in.
    EXPECT_EQ(session->backend->webView(), nullptr);
    std::lock_guard guard(mutex);
    // The refusal has to come before the exchange: the redirect did carry a code, but no token was
    // asked for and so no account was looked up.
    EXPECT_EQ(tokenRequests, 0);
    EXPECT_TRUE(authorizations.empty());
}

TEST_F(MastodonLoopbackTest, AnswersThatAreNoAnswersOfTheApiFailWithTheirKind) {
    ASSERT_TRUE(signIn());
    // The first two rows carry a status that is no error by itself. A page of HTML with 200 and a
    // redirect to a login page both count as bad answers, and the expected 302 shows that the
    // redirect is not followed.
    const struct {
        const char* id;
        ServiceError::Kind kind;
        int status;
    } cases[] = {
        {"html", ServiceError::Kind::BadAnswer, 200},
        {"login", ServiceError::Kind::BadAnswer, 302},
        {"gateway", ServiceError::Kind::Server, 502},
        {"missing", ServiceError::Kind::NotFound, 404},
        // A wait of centuries is not waited out.
        {"limit", ServiceError::Kind::RateLimited, 429},
    };
    for (const auto& c : cases) {
        auto answer = std::make_shared<Answer<PostRecord>>();
        auto [onPost, onError] = Session::into<PostRecord>(answer);
        session->backend->post(c.id, onPost, onError);
        // The session's clocks stand still here, so an answer that depended on a timer would never
        // come. The "limit" case passes only if it fails at once.
        ASSERT_TRUE(fx.runUntil([&] { return answer->done(); })) << c.id;
        ASSERT_TRUE(answer->error) << c.id;
        EXPECT_EQ(answer->error->kind, c.kind) << c.id;
        EXPECT_EQ(answer->error->status, c.status) << c.id;
        // Reports are text that may be shown or logged, so the token must not appear in them,
        // whatever the failure.
        EXPECT_EQ(answer->error->report.find("T0K3N"), std::string::npos);
    }
    // The "limit" case runs last, so this sees its effect: a 429 that is not waited out must not
    // leave a pause behind that would hold up every later request.
    EXPECT_FALSE(session->backend->client().pausedUntilMs());
}

}  // namespace
}  // namespace halvane::test

namespace halvane::test {
namespace {

// A data set large enough to hold every tricky case.
class MastodonDataSetTest : public MastodonBackendTest {
protected:
    // A positive count also makes dialectOptions raise the number of followed accounts.
    MastodonDataSetTest() : MastodonBackendTest(1500) {}
};

// The data set's tricky posts, as the stand-in serves them, read through the back end.
TEST_P(MastodonDataSetTest, TheDataSetsTrickyPostsReadIntoRecords) {
    ASSERT_TRUE(signIn());
    const auto fixtures = fx.service.mastodonState()["fixtures"];
    // Fetches a named case by the id the service lists for it. A missing name or a failed request
    // is recorded as a failure and yields an empty record, so the checks that follow can still run
    // without reading an absent value.
    auto read = [&](const char* name) {
        if (!fixtures.contains(name)) {
            ADD_FAILURE() << "the data set has no " << name;
            return PostRecord{};
        }
        const std::string id = fixtures[name]["status_id"];
        auto answer = run<PostRecord>([&](auto onPost, auto onError) { s.backend->post(id, onPost, onError); });
        EXPECT_TRUE(answer->value) << name;
        return answer->value.value_or(PostRecord{});
    };
    using Kind = MediaItem::Kind;

    const auto multi = read("multi_media");
    // Asserted, not just expected, because the lines below index up to the fourth item.
    ASSERT_EQ(multi.media.size(), 4u);
    EXPECT_EQ(multi.media[0].kind, Kind::Image);
    EXPECT_EQ(multi.media[1].kind, Kind::Image);
    EXPECT_EQ(multi.media[2].kind, Kind::Video);
    EXPECT_EQ(multi.media[3].kind, Kind::Gifv);
    EXPECT_TRUE(multi.media[2].playable);

    const auto processing = read("url_null");
    ASSERT_FALSE(processing.media.empty());
    ASSERT_TRUE(processing.media[0].full);
    // While an attachment has no address of its own for the full size, the record falls back to
    // the preview's, so there is still something to show.
    EXPECT_EQ(processing.media[0].full->url, processing.media[0].preview->url);

    // Missing size details do not stop an attachment from counting as a picture. Audio alone does
    // not count, while the audio_and_unknown post does.
    EXPECT_TRUE(mastodon::hasPicture(read("meta_missing")));
    EXPECT_FALSE(mastodon::hasPicture(read("audio_only")));
    EXPECT_TRUE(mastodon::hasPicture(read("audio_and_unknown")));
    EXPECT_FALSE(mastodon::hasPicture(read("text_only")));
    EXPECT_FALSE(read("spoiler").spoiler.empty());
    EXPECT_TRUE(read("sensitive").sensitive);

    // A mention of an account of another server opens that account, by its id here.
    const auto rich = read("rich_text");
    // The target has to be the id this server gave the remote account, since only that id can be
    // used to open it here.
    const std::string remote = fixtures["remote_followed"]["account_id"];
    bool remoteMention = false, tag = false;
    for (const auto& span : rich.spans) {
        remoteMention = remoteMention || (span.kind == TextSpan::Kind::Mention && span.target == remote);
        tag = tag || span.kind == TextSpan::Kind::Tag;
    }
    EXPECT_TRUE(remoteMention) << rich.text;
    EXPECT_TRUE(tag) << rich.text;
    // The text is already decoded: an ampersand must appear as itself and not as its HTML entity.
    EXPECT_EQ(rich.text.find("&amp;"), std::string::npos);

    const auto boost = read("boost_of_followed");
    EXPECT_TRUE(boost.boostedBy);
    // Reading a boost gives two ids: id belongs to the boosted post, while entryID is that of the
    // boost, the same one the request asked for.
    EXPECT_NE(boost.entryID, boost.id);
    EXPECT_EQ(boost.entryID, fixtures["boost_of_followed"]["status_id"].get<std::string>());

    const auto late = read("late_post");
    // This post has the newer id but the earlier creation time, so the two orders disagree;
    // sorting by time would put it elsewhere than the server does.
    EXPECT_TRUE(s.backend->isNewer(late.id, multi.id));
    EXPECT_LT(late.createdMs, multi.createdMs);

    const std::string hidden = fixtures["private_post"]["status_id"];
    auto refused = run<PostRecord>([&](auto onPost, auto onError) { s.backend->post(hidden, onPost, onError); });
    ASSERT_TRUE(refused->error);
    // A post the account may not see is reported just like one that does not exist.
    EXPECT_EQ(refused->error->kind, ServiceError::Kind::NotFound);
}

// The derived suite needs its own instantiation; the one for MastodonBackendTest does not run the
// tests declared here.
INSTANTIATE_TEST_SUITE_P(Dialects, MastodonDataSetTest, testing::Values(Dialect::Mastodon, Dialect::Pixelfed),
                         [](const auto& info) { return info.param == Dialect::Pixelfed ? "Pixelfed" : "Mastodon"; });

}  // namespace
}  // namespace halvane::test
