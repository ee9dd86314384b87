/*
 * Puts the service under simultaneous requests and checks both the answers and the request log
 * that measures overlap. The first test mixes reads, likes and image downloads from fifty threads
 * and accounts for the outcomes in two counters. The second holds six requests open with a latency
 * fault, reads the overlap from the log and checks that tokens are hidden there. The last calls
 * maxConcurrency on hand-made records, with no service or clock involved. Threads borrow the
 * service and the token by reference, so they are joined before either goes out of scope.
 */
#include "tests/photoservice/ServiceTestSupport.h"

#include <atomic>
#include <thread>

namespace halvane::photoservice::test {
namespace {

using namespace std::chrono_literals;

TEST(PhotoServiceConcurrencyTest, FiftyClientsAtOnceAllGetAnswers) {
    PhotoService service;
    service.start(smallServiceOptions());
    const auto token = service.issueToken();
    const auto& info = service.seedInfo();
    // Shared by the client threads, hence atomic; a plain int would lose increments.
    std::atomic<int> ok{0}, failed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and outlives them.
        clients.emplace_back([&, i] {
            httplib::Client client(service.baseUrl());
            // Generous: under the sanitizers, with the whole suite running, answers queue for long.
            client.set_read_timeout(180);
            // A mix of reads and writes, as the app sends them.
            const std::string paths[] = {"/v1/users/self/feed?access_token=" + token,
                                         "/v1/users/" + info.privateFollowedId + "/?access_token=" + token,
                                         "/v1/users/self/follows?access_token=" + token};
            for (int round = 0; round < 4; ++round) {
                // Starts each client at a different path: client 1 asks for paths 1, 2, 0 and 1 in
                // its four rounds.
                auto result = client.Get(paths[(i + round) % 3]);
                (result && result->status == 200 ? ok : failed)++;
            }
            auto feedAnswer = client.Get("/v1/users/self/feed?access_token=" + token);
            if (!feedAnswer || feedAnswer->status != 200) {
                // The like and the image both need an id or address from this feed, so neither can
                // be sent and both count as failed. That keeps the total at six per client.
                failed += 2;
                return;
            }
            auto feed = nlohmann::json::parse(feedAnswer->body);
            // Fifty clients share the first twenty posts, so posts 0 to 9 are liked by three
            // clients each and posts 10 to 19 by two. The feed must hold at least twenty items.
            auto id = feed["data"][i % 20]["id"].get<std::string>();
            auto like = client.Post("/v1/media/" + id + "/likes", httplib::Params{{"access_token", token}});
            (like && like->status == 200 ? ok : failed)++;
            // The address in the feed is absolute; cutting off the base address leaves the path
            // that the client expects.
            auto image = client.Get(feed["data"][i % 20]["images"]["low_resolution"]["url"].get<std::string>().substr(
                service.baseUrl().size()));
            (image && image->status == 200 ? ok : failed)++;
        });
    }
    for (auto& thread : clients) thread.join();
    EXPECT_EQ(failed, 0);
    // Four rounds, one like and one image make six per client, 300 in all. A successful feed
    // request in between is not counted.
    EXPECT_EQ(ok, 50 * 6);
}

TEST(PhotoServiceConcurrencyTest, RequestLogShowsHowManyRequestsOverlapped) {
    PhotoService service;
    service.start(smallServiceOptions());
    const auto token = service.issueToken();
    Fault slow;
    // Holds each matching request for 200 ms, long enough for the six threads to be inside the
    // service together.
    slow.latencyMs = 200;
    slow.pathPattern = "/v1/users/[0-9]+/media/recent/?";
    service.addFault(slow);
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i)
        clients.emplace_back([&] {
            httplib::Client client(service.baseUrl());
            client.Get("/v1/users/" + service.demoUserId() + "/media/recent/?access_token=" + token + "&count=2");
        });
    for (auto& thread : clients) thread.join();
    // Sent after the joins, so it runs alone and its path must show an overlap of 1.
    httplib::Client(service.baseUrl()).Get("/v1/users/self/?access_token=" + token);

    EXPECT_EQ(service.maxConcurrentRequests("/v1/users/[0-9]+/media/recent/?"), 6);
    EXPECT_EQ(service.maxConcurrentRequests("/v1/users/self/?"), 1);
    EXPECT_EQ(service.maxConcurrentRequests("/nothing"), 0);

    auto log = service.requestLog();
    ASSERT_EQ(log.size(), 7u);
    // Whichever of the six came first, it has both parameters; only the seventh request lacks
    // count.
    const auto& first = log.front();
    ASSERT_EQ(first.query.size(), 2u);
    EXPECT_EQ(first.query[0], std::make_pair(std::string("access_token"), std::string("REDACTED")));
    EXPECT_EQ(first.query[1], std::make_pair(std::string("count"), std::string("2")));
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.finished);

    // A form body is logged in order, with the token hidden.
    service.clearRequestLog();
    // The answer is ignored, since only the log entry matters here. The form is written out by
    // hand so that the order of its fields and the decoding of %20 can be checked.
    httplib::Client(service.baseUrl())
        .Post("/v1/media/1_1/comments", "text=hi%20there&access_token=" + token, "application/x-www-form-urlencoded");
    log = service.requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].form, (QueryPairs{{"text", "hi there"}, {"access_token", "REDACTED"}}));

    // The same log over HTTP never holds the token either.
    auto result = httplib::Client(service.baseUrl()).Get("/admin/requests", {{"X-Admin-Key", service.adminKey()}});
    ASSERT_EQ(result->status, 200);
    EXPECT_EQ(result->body.find(token), std::string::npos);
    // Finding the comment's text proves that the entry is in the answer, so the missing token is
    // not just the result of an empty log.
    EXPECT_NE(result->body.find("hi there"), std::string::npos);
}

TEST(PhotoServiceConcurrencyTest, MaxConcurrencyCountsOnlyRealOverlaps) {
    // Builds fixed points counted from the clock's epoch, so the result does not depend on timing.
    auto at = [](int ms) { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms)); };
    auto record = [&](const char* path, int start, int end) {
        RequestRecord r;
        r.path = path;
        r.start = at(start);
        r.end = at(end);
        r.finished = true;
        return r;
    };
    std::vector<RequestRecord> records = {record("/a", 0, 10), record("/a", 10, 20),  // touching, not overlapping
                                          record("/a", 15, 30), record("/a", 16, 17), record("/b", 0, 100)};
    // At 16 ms the records 10-20, 15-30 and 16-17 are all open, which makes 3; the first has ended
    // at 10. The pattern for every path adds /b, open from 0 to 100, and makes 4.
    EXPECT_EQ(maxConcurrency(records, "/a"), 3);
    EXPECT_EQ(maxConcurrency(records, "/.*"), 4);
    EXPECT_EQ(maxConcurrency(records, "/b"), 1);
}

}  // namespace
}  // namespace halvane::photoservice::test
