/*
 * Checks what the client puts on the wire and how it handles the answers. InstagramRequestsTest
 * signs in with a stored token and clears the request log, so a test can run one operation and
 * compare the logged method, path, query and form. Faults added to the service produce delays,
 * error statuses, dropped connections and malformed bodies; the tests then look at which failure
 * the handler gets and at whether photos and users changed. The last tests follow a refused token
 * through logout, a new sign-in and the resending of waiting requests.
 */
#include "service/InstagramFixture.h"

namespace halvane::test {
namespace {

using namespace std::chrono_literals;
using photoservice::FaultKind;
using Keys = std::vector<std::string>;

class InstagramRequestsTest : public InstagramTest {
protected:
    void SetUp() override {
        InstagramTest::SetUp();
        logInWithStoredToken();
    }

    std::shared_ptr<Photo> photo(const std::string& id, bool liked, int likes) {
        auto p = std::make_shared<Photo>();
        p->id = id;
        p->doesUserLike = liked;
        p->likeCount = likes;
        return p;
    }

    // A media id of the service: the newest post of the feed.
    std::string someMediaID() {
        // Needs a valid token and a feed with at least one post. The log is cleared afterwards, so
        // this preparing request does not show up in a test's counts.
        auto feed = run([&](auto c, auto e) { client().loadUserFeed(c, e); });
        fx.service.clearRequestLog();
        return feed->data["data"][0]["id"].get<std::string>();
    }

    std::string userID() const { return Instagram::instance().loggedInAccount->id; }
};

TEST_F(InstagramRequestsTest, EachOperationSendsItsPathMethodAndKeysInOrder) {
    const std::string me = userID();
    const std::string media = someMediaID();
    const std::string tag = fx.service.seedInfo().popularTag;
    struct Case {
        const char* name;
        std::function<void(InstagramCompleteHandler, InstagramErrorHandler)> call;
        std::string method, path;
        Keys query;
        photoservice::QueryPairs form;
    };
    // The key order is part of the check: search sends q and count ahead of the token, while the
    // other GET calls put the token first. A count of 0 is left out of the query, and 5 is sent.
    // The comment carries its token in the form and leaves the query empty.
    const Case cases[] = {
        {"follows", [&](auto c, auto e) { client().loadUserFollows(c, e); }, "GET", "/v1/users/" + me + "/follows",
         {"access_token"}, {}},
        {"user photos", [&](auto c, auto e) { client().loadUserPhotos(me, c, e); }, "GET",
         "/v1/users/" + me + "/media/recent/", {"access_token"}, {}},
        {"user photos with max_id and no count", [&](auto c, auto e) { client().loadUserPhotos(me, c, e, "123", 0); },
         "GET", "/v1/users/" + me + "/media/recent/", {"access_token", "max_id"}, {}},
        {"tag photos with count", [&](auto c, auto e) { client().loadTagPhotos(tag, c, e, "9", 5); }, "GET",
         "/v1/tags/" + tag + "/media/recent/", {"access_token", "max_id", "count"}, {}},
        {"feed", [&](auto c, auto e) { client().loadUserFeed(c, e); }, "GET", "/v1/users/self/feed", {"access_token"}, {}},
        {"feed page", [&](auto c, auto e) { client().loadUserFeed(c, e, media); }, "GET", "/v1/users/self/feed",
         {"access_token", "max_id"}, {}},
        {"search", [&](auto c, auto e) { client().searchUsers("a", 10, c, e); }, "GET", "/v1/users/search",
         {"q", "count", "access_token"}, {}},
        {"details", [&](auto c, auto e) { client().loadUserDetails(me, c, e); }, "GET", "/v1/users/" + me + "/",
         {"access_token"}, {}},
        {"relationship", [&](auto c, auto e) { client().loadRelationshipWithUser(me, c, e); }, "GET",
         "/v1/users/" + me + "/relationship", {"access_token"}, {}},
        {"media", [&](auto c, auto e) { client().loadMediaDetails(media, c, e); }, "GET", "/v1/media/" + media + "/",
         {"access_token"}, {}},
        {"tag", [&](auto c, auto e) { client().loadTagDetails(tag, c, e); }, "GET", "/v1/tags/" + tag + "/",
         {"access_token"}, {}},
        {"comment", [&](auto c, auto e) { client().submitComment(photo(media, false, 0), "Nice & sunny", c, e); },
         "POST", "/v1/media/" + media + "/comments", {}, {{"access_token", "REDACTED"}, {"text", "Nice & sunny"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx.service.clearRequestLog();
        auto outcome = run(c.call);
        EXPECT_TRUE(outcome->completed) << outcome->failureType << " " << outcome->data.dump();
        const auto log = fx.requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, c.method);
        EXPECT_EQ(log[0].path, c.path);
        // Query keys are compared without their values, but the form with them. The log shows the
        // token as REDACTED, which is why the expected form says so.
        EXPECT_EQ(ServiceFixture::keys(log[0].query), c.query);
        EXPECT_EQ(log[0].form, c.form);
    }
}

TEST_F(InstagramRequestsTest, IdentifiersAndSearchTextAreEncodedForTheirPlace) {
    // Unencoded, the & would end q after a and start another parameter, "b c" with the value d.
    // The three expected keys and the whole text under q rule that out.
    auto search = run([&](auto c, auto e) { client().searchUsers("a&b c=d", 1, c, e); });
    EXPECT_TRUE(search->completed);
    auto log = fx.requests("/v1/users/search");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(ServiceFixture::keys(log[0].query), (Keys{"q", "count", "access_token"}));
    EXPECT_EQ(ServiceFixture::value(log[0].query, "q"), "a&b c=d");
    EXPECT_EQ(ServiceFixture::value(log[0].query, "count"), "1");

    fx.service.clearRequestLog();
    // The slash and the question mark belong to the tag. A bare ? would start the query and cut
    // the path off after x. The log holds the decoded path, so the tag appears whole between
    // /tags/ and the last slash. The two escaped bytes are é in UTF-8.
    run([&](auto c, auto e) { client().loadTagDetails("caf\xC3\xA9/x?y", c, e); });
    log = fx.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/v1/tags/caf\xC3\xA9/x?y/");
}

TEST_F(InstagramRequestsTest, NextPageAddressIsSentUnchanged) {
    // The address already holds a token, so adding one again would show up as a third pair;
    // exactly two are expected, in their original order.
    const std::string next = fx.baseURL + "/v1/users/" + userID() + "/follows?access_token=" + token + "&cursor=7";
    run([&](auto c, auto e) { client().loadUserFollows(c, e, next); });
    const auto log = fx.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/v1/users/" + userID() + "/follows");
    EXPECT_EQ(log[0].query, (photoservice::QueryPairs{{"access_token", "REDACTED"}, {"cursor", "7"}}));
}

TEST_F(InstagramRequestsTest, NextPageAddressOffTheAPIHostIsRefused) {
    // Another host and port, a named host over https, and an address that starts with the API's
    // base but goes on with an @. In the third, everything between the scheme and the @ is user
    // information, so its host is evil.example. Comparing just the beginning of the text would
    // accept it; the host has to be parsed. The last entry is not an address at all.
    for (const std::string& next : {"http://127.0.0.2:1/v1/follows?access_token=" + token,
                                   "https://evil.example/v1/users/1/follows?access_token=" + token,
                                   fx.baseURL + "@evil.example/v1/follows", std::string("not an address")}) {
        SCOPED_TRACE(next);
        auto outcome = std::make_shared<Outcome>();
        auto [onComplete, onError] = into(outcome);
        client().loadUserFollows(onComplete, onError, next);
        // Like every answer, the refusal arrives after the call returns.
        EXPECT_FALSE(outcome->done());
        ASSERT_TRUE(fx.runUntil([&] { return outcome->done(); }));
        EXPECT_TRUE(outcome->failed);
        EXPECT_EQ(outcome->failureType, InstagramAnswerErrorEvent::REFUSED);
    }
    EXPECT_TRUE(fx.requests().empty());
    EXPECT_EQ(client().requestsInFlight(), 0u);
}

TEST_F(InstagramRequestsTest, LikeAndUnlikeChangeThePhotoOnlyOnceConfirmed) {
    const auto media = photo(someMediaID(), false, 4);
    // Delays the answer by 300 ms. The look after 150 ms falls in between, when the request is out
    // but not confirmed, so the photo must still read 4 likes.
    fx.service.addFault(fault(".*/likes", FaultKind::None, 300));

    auto liked = std::make_shared<Outcome>();
    auto [c1, e1] = into(liked);
    client().likePhoto(media, c1, e1);
    fx.runFor(150ms);
    EXPECT_FALSE(liked->done());
    EXPECT_FALSE(media->doesUserLike);
    EXPECT_EQ(media->likeCount, 4);
    ASSERT_TRUE(fx.runUntil([&] { return liked->done(); }));
    EXPECT_TRUE(liked->completed);
    EXPECT_TRUE(media->doesUserLike);
    // 4 becomes 5 on the confirmed like and 4 again after the unlike. The new count is not fetched
    // from the service: one media request is logged for each change.
    EXPECT_EQ(media->likeCount, 5);
    auto log = fx.requests("/v1/media/");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/v1/media/" + media->id + "/likes");
    EXPECT_TRUE(log[0].query.empty());
    EXPECT_EQ(log[0].form, (photoservice::QueryPairs{{"access_token", "REDACTED"}}));

    fx.service.clearRequestLog();
    auto unliked = run([&](auto c, auto e) { client().unlikePhoto(media, c, e); });
    EXPECT_TRUE(unliked->completed);
    EXPECT_FALSE(media->doesUserLike);
    EXPECT_EQ(media->likeCount, 4);
    log = fx.requests("/v1/media/");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "DELETE");
    EXPECT_EQ(ServiceFixture::keys(log[0].query), Keys{"access_token"});
}

TEST_F(InstagramRequestsTest, FailedLikeLeavesThePhotoAlone) {
    const auto media = photo(someMediaID(), false, 4);
    fx.service.addFault(fault(".*/likes", FaultKind::ErrorStatus, 0, 500));
    auto outcome = run([&](auto c, auto e) { client().likePhoto(media, c, e); });
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->status, 500);
    EXPECT_FALSE(media->doesUserLike);
    EXPECT_EQ(media->likeCount, 4);
}

TEST_F(InstagramRequestsTest, RequestedFollowIsWithdrawnAndASecondChangeWaits) {
    auto user = std::make_shared<User>();
    user->id = fx.service.seedInfo().pendingRequestId;
    // From "requested", the change means withdrawing: the action unfollow is sent and the status
    // ends as "none".
    user->outgoingRelationshipStatus = "requested";
    std::vector<std::string> notices;
    subscriptions += client().addEventListener<UserEvent>(UserEvent::FOLLOW_STATE_CHANGED, [&](UserEvent& event) {
        notices.push_back(event.type());
        EXPECT_EQ(event.user, user);
    });
    int completed = 0, failed = 0;
    client().changeUserFollowState(user, [&] { ++completed; }, [&] { ++failed; });
    EXPECT_TRUE(user->changingFollowState);
    // The first call sets changingFollowState before it returns, so this second call starts
    // nothing. It sends no request and calls neither of its handlers, which is why completed ends
    // at 1 and failed at 0.
    client().changeUserFollowState(user, [&] { ++completed; }, [&] { ++failed; });
    ASSERT_TRUE(fx.runUntil([&] { return completed + failed > 0; }));
    EXPECT_TRUE(fx.runUntilIdle());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(user->changingFollowState);
    EXPECT_EQ(user->outgoingRelationshipStatus, "none");
    EXPECT_EQ(notices, Keys{"followStateChanged"});
    const auto log = fx.requests("/v1/users/");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/v1/users/" + user->id + "/relationship");
    EXPECT_EQ(log[0].form, (photoservice::QueryPairs{{"access_token", "REDACTED"}, {"action", "unfollow"}}));
}

TEST_F(InstagramRequestsTest, FailedFollowChangeIsReportedAndCanBeRetried) {
    auto user = std::make_shared<User>();
    // A private account that is not followed yet, so a successful follow ends as "requested" and
    // not as a follow.
    user->id = fx.service.seedInfo().privateNotFollowedId;
    user->outgoingRelationshipStatus = "none";
    int failedNotices = 0;
    subscriptions += client().addEventListener<UserEvent>(UserEvent::FOLLOW_STATE_CHANGE_FAILED, [&](UserEvent& event) {
        ++failedNotices;
        EXPECT_NE(event.error, nullptr);
    });
    fx.service.addFault(fault(".*/relationship", FaultKind::DropConnection));
    bool failed = false;
    client().changeUserFollowState(user, [] {}, [&] { failed = true; });
    ASSERT_TRUE(fx.runUntil([&] { return failed; }));
    EXPECT_EQ(failedNotices, 1);
    // The flag has to be cleared on failure too, or the retry below would be ignored like the
    // second call in the test before.
    EXPECT_FALSE(user->changingFollowState);

    fx.service.clearFaults();
    bool completed = false;
    client().changeUserFollowState(user, [&] { completed = true; }, [] {});
    ASSERT_TRUE(fx.runUntil([&] { return completed; }));
    EXPECT_EQ(user->outgoingRelationshipStatus, "requested");
    const auto log = fx.requests("/v1/users/");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(ServiceFixture::value(log.back().form, "action"), "follow");
}

TEST_F(InstagramRequestsTest, PrivateAccountDetailsGoToTheFailureHandlerWithTheBody) {
    auto outcome = run([&](auto ok, auto fail) {
        client().loadUserDetails(fx.service.seedInfo().privateNotFollowedId, ok, fail);
    });
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->failureType, runtime::IOErrorEvent::IO_ERROR);
    EXPECT_EQ(outcome->status, 400);
    // The body of a 400 answer is parsed as well, so the handler can tell a private account from
    // other errors by meta.error_type.
    EXPECT_EQ(outcome->data["meta"]["error_type"], "APINotAllowedError");
}

TEST_F(InstagramRequestsTest, FailuresReachTheFailureHandler) {
    const auto me = userID();
    struct Case {
        const char* name;
        photoservice::Fault fault;
        std::string expectedType;
        int status;
    };
    // The page that is not JSON comes with status 200, yet 0 is expected: BAD_ANSWER is no
    // IOErrorEvent, so Outcome keeps its default. A dropped connection gives an IOErrorEvent
    // without an HTTP status, a cut body one with the 200 already received.
    const Case cases[] = {
        {"not JSON", fault("/v1/users/.*", FaultKind::HtmlBody, 0, 200),
         std::string(InstagramAnswerErrorEvent::BAD_ANSWER), 0},
        {"dropped connection", fault("/v1/users/.*", FaultKind::DropConnection),
         std::string(runtime::IOErrorEvent::IO_ERROR), 0},
        // The real headers came first.
        {"truncated body", fault("/v1/users/.*", FaultKind::TruncatedBody),
         std::string(runtime::IOErrorEvent::IO_ERROR), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx.service.clearFaults();
        fx.service.addFault(c.fault);
        auto outcome = run([&](auto ok, auto fail) { client().loadUserDetails(me, ok, fail); });
        EXPECT_TRUE(outcome->failed);
        EXPECT_EQ(outcome->failureType, c.expectedType);
        EXPECT_EQ(outcome->status, c.status);
    }
    EXPECT_EQ(client().requestsInFlight(), 0u);
}

TEST_F(InstagramRequestsTest, AnErrorAnswerDeliveredWholeIsAFailure) {
    // The service's error, answered with status 200: meta.code decides.
    fx.service.addFault(fault("/v1/tags/.*", FaultKind::ErrorStatus, 0, 200,
                               {{"code", 400}, {"error_type", "APINotAllowedError"}}));
    auto outcome = run([&](auto c, auto e) { client().loadTagDetails("x", c, e); });
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->failureType, InstagramAnswerErrorEvent::API_ERROR);
}

TEST_F(InstagramRequestsTest, IdleTimeOutIsAFailure) {
    fx.http.setIdleTimeout(1000ms);
    fx.service.addFault(fault("/v1/users/self/feed", FaultKind::None, 3000));
    auto outcome = run([&](auto c, auto e) { client().loadUserFeed(c, e); });
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->failureType, runtime::IOErrorEvent::IO_ERROR);
}

TEST_F(InstagramRequestsTest, AnAnswerThatTricklesEndsAtTheDeadline) {
    // SetUp has already built a client with the default deadline, and the deadline is fixed at
    // creation. The client is therefore replaced and signed in again.
    apiDeadline = 1500ms;
    Instagram::resetInstance();
    createInstagram();
    logInWithStoredToken();
    auto trickle = fault("/v1/users/self/feed", FaultKind::TrickleBody);
    trickle.intervalMs = 100;  // never idle for long, never done in time
    fx.service.addFault(trickle);
    auto outcome = run([&](auto c, auto e) { client().loadUserFeed(c, e); });
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->failureType, runtime::IOErrorEvent::IO_ERROR);
    EXPECT_EQ(client().requestsInFlight(), 0u);
}

// Answers nested so deep that copying, comparing or encoding them would overflow the stack.
TEST_F(InstagramRequestsTest, AnswersNestedPastTheLimitAreMalformed) {
    // Gives as many closing brackets as opening ones, which is valid JSON at every depth above
    // zero. The enclosing object counts as a level: 255 arrays inside it make 256 and are read,
    // 256 make 257 and are refused.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        const char* name;
        std::string path;
        std::string body;
    };
    // The first body would otherwise pass for a rejected token and start a new sign-in. It must
    // fail as malformed before its error_type is acted on, which the count of one login at the end
    // confirms.
    const Case cases[] = {
        {"a rejected token's meta", "/v1/users/self/feed",
         R"({"meta":{"code":400,"error_type":"OAuthAccessTokenException","x":)" + nested(60000) + "}}"},
        {"a feed", "/v1/users/self/feed", R"({"meta":{"code":200},"data":)" + nested(150000) + "}"},
        {"just past the limit", "/v1/users/self/feed", R"({"meta":{"code":200},"data":)" + nested(256) + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx.service.clearFaults();
        fx.service.addFault(fixedBody(c.path, c.body));
        auto outcome = run([&](auto ok, auto fail) { client().loadUserFeed(ok, fail); });
        EXPECT_TRUE(outcome->failed);
        EXPECT_EQ(outcome->failureType, InstagramAnswerErrorEvent::BAD_ANSWER);
    }
    // At the limit the answer is still read.
    fx.service.clearFaults();
    fx.service.addFault(fixedBody("/v1/users/self/feed", R"({"meta":{"code":200},"data":)" + nested(255) + "}"));
    EXPECT_TRUE(run([&](auto ok, auto fail) { client().loadUserFeed(ok, fail); })->completed);
    EXPECT_EQ(loggedInCount, 1);
}

// A sign-in that approves at once, and a service that refuses every token it gives: one re-login,
// then the failure, not a loop of signing in.
TEST_F(InstagramTest, ATokenRefusedAgainAfterARelogin) {
    token = fx.service.issueToken();
    store->setItem(Instagram::ACCESS_TOKEN_KEY, token);
    // The pattern covers the account request of the login, with or without a closing slash, but no
    // longer path such as the feed. It refuses the new token like the stored one, because the
    // fault does not run out.
    fx.service.addFault(fault("/v1/users/self/?", FaultKind::ErrorStatus, 0, 400,
                              {{"error_type", "OAuthAccessTokenException"}, {"error_message", "refused"}}));
    client().login();
    ASSERT_TRUE(fx.runUntil([&] { return errorCount > 0; }));
    EXPECT_TRUE(fx.runUntilIdle());
    EXPECT_EQ(errorCount, 1);
    EXPECT_EQ(loggedInCount, 0);
    EXPECT_EQ(fx.requests("/accounts/logout/").size(), 1u);
    // Two account requests, one with the stored token and one with the token from the new sign-in,
    // but a single logout: the second refusal is reported instead of starting another round.
    EXPECT_EQ(fx.requests("/v1/users/self/").size(), 2u);

    // A new cycle may try once more.
    client().allowRelogin();
    client().login();
    ASSERT_TRUE(fx.runUntil([&] { return errorCount > 1; }));
    EXPECT_TRUE(fx.runUntilIdle());
    EXPECT_EQ(errorCount, 2);
    EXPECT_EQ(fx.requests("/accounts/logout/").size(), 2u);
}

// Logged in with a token the service then revokes, on a phone (where analytics is sent).
class InstagramRevokedTokenTest : public InstagramRequestsTest {
protected:
    void SetUp() override {
        // Platform and analytics come before the base SetUp, which builds the client and signs in.
        // The TearDown of InstagramTest resets both.
        Constants::init("Android");
        Analytics::initInstance(analytics);
        InstagramRequestsTest::SetUp();
    }
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
};

TEST_F(InstagramRevokedTokenTest, RejectedTokenLogsInAgainAndResendsTheRequest) {
    std::vector<std::string> logLines;
    runtime::log::setDebugEnabled(true);
    // The sink is a plain function with a context argument, so the lambda captures nothing and
    // reaches the vector through void*. Debug output is on so that those lines are searched for
    // tokens too.
    runtime::log::setSink(
        [](runtime::log::Level, std::string_view line, void* lines) {
            static_cast<std::vector<std::string>*>(lines)->emplace_back(line);
        },
        &logLines);
    ASSERT_TRUE(fx.service.revokeToken(token));

    auto outcome = std::make_shared<Outcome>();
    auto [onComplete, onError] = into(outcome);
    client().loadUserFeed(onComplete, onError);
    // The problem goes to analytics while the caller still waits. The rejection itself does not
    // reach the outcome, which hears just the answer to the resent request.
    ASSERT_TRUE(fx.runUntil([&] { return !analytics->events("AccessTokenProblem").empty(); }));
    EXPECT_FALSE(outcome->done());
    ASSERT_TRUE(fx.runUntil([&] { return outcome->done(); }));
    runtime::log::setSink(nullptr, nullptr);
    runtime::log::setDebugEnabled(false);

    EXPECT_TRUE(outcome->completed);
    EXPECT_TRUE(outcome->data["data"].is_array());
    // One login in SetUp and one after the rejection. The new token must differ from the revoked
    // one and be in the store, or the next start would use the old one again.
    EXPECT_EQ(loggedInCount, 2);
    ASSERT_TRUE(client().accessToken);
    EXPECT_NE(*client().accessToken, token);
    EXPECT_EQ(storedToken(), client().accessToken);

    const auto problems = analytics->events("AccessTokenProblem");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].at("ErrorType"), "OAuthAccessTokenException");
    const auto meta = nlohmann::json::parse(problems[0].at("Meta"));
    EXPECT_EQ(meta["error_type"], "OAuthAccessTokenException");
    EXPECT_EQ(meta["code"], 400);

    const auto feeds = fx.requests("/v1/users/self/feed");
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0].status, 400);
    EXPECT_EQ(feeds[1].status, 200);
    EXPECT_EQ(fx.requests("/accounts/logout/").size(), 1u);
    for (const auto& line : logLines) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_EQ(line.find(*client().accessToken), std::string::npos) << line;
    }
    EXPECT_EQ(client().requestsInFlight(), 0u);
}

TEST_F(InstagramRevokedTokenTest, LateRejectionOfTheOldTokenResendsWithTheNewOneWithoutAnotherLogin) {
    const std::string media = someMediaID();
    ASSERT_TRUE(fx.service.revokeToken(token));
    // The media request is answered, with the old token's rejection, only after the re-login that
    // the feed's rejection started has finished.
    fx.service.addFault(fault("/v1/media/.*", FaultKind::None, 1000, 500, nullptr, 1));

    auto slow = std::make_shared<Outcome>();
    auto [slowComplete, slowError] = into(slow);
    // Sent before the feed request, so that its 1000 ms delay covers the whole re-login. The fault
    // applies once, so the resent request is answered without the delay.
    client().loadMediaDetails(media, slowComplete, slowError);
    auto fast = run([&](auto c, auto e) { client().loadUserFeed(c, e); });
    ASSERT_TRUE(fast->completed);
    ASSERT_EQ(loggedInCount, 2);
    ASSERT_FALSE(slow->done()) << "the slow answer came before the re-login ended";
    // Kept for comparison: the late rejection concerns the old token, so it must lead to a resend
    // with this one and not to a third login.
    const auto newToken = client().accessToken;

    ASSERT_TRUE(fx.runUntil([&] { return slow->done(); }));
    EXPECT_TRUE(slow->completed);
    EXPECT_EQ(slow->data["data"]["id"], media);
    EXPECT_EQ(loggedInCount, 2);
    EXPECT_EQ(client().accessToken, newToken);
    EXPECT_EQ(fx.requests("/accounts/logout/").size(), 1u);
    EXPECT_EQ(analytics->events("AccessTokenProblem").size(), 1u);
    EXPECT_EQ(client().requestsInFlight(), 0u);
}

}  // namespace
}  // namespace halvane::test
