/*
 * Makes the service misbehave on purpose and checks what a client then sees: error statuses,
 * dropped, cut or stalled answers, delays, held requests and extra records. A fault is described
 * by a path pattern, a kind and optional limits, and is added either directly or through the admin
 * address with its key. It stays in force until it is used up, removed or cleared, so the tests
 * tidy up before they check normal service again. Requests expected to hang run on a second
 * thread, while the test waits with a time limit.
 */
#include "tests/photoservice/ServiceTestSupport.h"

#include <future>
#include <thread>

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class FaultsTest : public ::testing::Test {
protected:
    // The token is issued by a direct call, so it leaves no entry in the request log. The shared
    // path ends in a slash before its query, and the patterns below are written to match that.
    void SetUp() override {
        service.start(smallServiceOptions());
        token = service.issueToken();
        self = "/v1/users/self/?access_token=" + token;
    }

    PhotoService service;
    // Refers to the service and must therefore be declared after it. It is constructed before
    // SetUp starts the service.
    ServiceClient client{service};
    std::string token;
    std::string self;
};

TEST_F(FaultsTest, ErrorStatusAnswersWithTheGivenMetaOnlyOnMatchingPaths) {
    Fault fault;
    // Covers one path segment after users, with or without a final slash. The query takes no part
    // in the match. A search for a partial match would also hit the feed path, since that begins
    // the same way.
    fault.pathPattern = "/v1/users/[^/]+/?";
    fault.kind = FaultKind::ErrorStatus;
    fault.status = 503;
    fault.meta = {{"error_type", "ServiceUnavailable"}, {"error_message", "try later"}};
    service.addFault(fault);
    auto answer = client.get(self);
    EXPECT_EQ(answer.status, 503);
    // The answer's code comes from the fault's status, merged with the two given fields.
    EXPECT_EQ(answer.body, json({{"meta", {{"code", 503}, {"error_type", "ServiceUnavailable"}, {"error_message", "try later"}}}}));
    EXPECT_EQ(client.get("/v1/users/self/feed?access_token=" + token).status, 200) << "the pattern matches whole paths";
    service.clearFaults();
    EXPECT_EQ(client.get(self).status, 200);
}

TEST_F(FaultsTest, TimesLimitsAFaultAndMethodNarrowsIt) {
    Fault once;
    once.kind = FaultKind::ErrorStatus;
    once.status = 500;
    // The first two matching requests fail and the third gets the normal answer.
    once.times = 2;
    once.pathPattern = "/v1/.*";
    service.addFault(once);
    EXPECT_EQ(client.get(self).status, 500);
    EXPECT_EQ(client.get(self).status, 500);
    EXPECT_EQ(client.get(self).status, 200);

    // Keeps the status and the pattern, and changes only the count and the method. The GET below
    // matches the path but must pass, because the method differs.
    Fault postsOnly = once;
    postsOnly.times = -1;
    postsOnly.method = "POST";
    auto id = service.addFault(postsOnly);
    EXPECT_EQ(client.get(self).status, 200);
    EXPECT_EQ(client.post("/v1/media/1_1/likes", {{"access_token", token}}).status, 500);
    service.removeFault(id);
    // The 400 is the service's own refusal of this post id. It shows that the request now reaches
    // the real handler, where the fault would have given 500.
    EXPECT_EQ(client.post("/v1/media/1_1/likes", {{"access_token", token}}).status, 400);
}

TEST_F(FaultsTest, BrokenAnswersReachTheClientAsBroken) {
    struct Case {
        const char* name;
        FaultKind kind;
    };
    for (auto [name, kind] : {Case{"drop", FaultKind::DropConnection}, Case{"truncate", FaultKind::TruncatedBody},
                              Case{"html", FaultKind::HtmlBody}}) {
        // Leaves one fault in force per round; otherwise the previous kind would still match the
        // same path.
        service.clearFaults();
        Fault fault;
        fault.kind = kind;
        // With a status of 200 the HTML case looks like a success, and only its content type and
        // body give it away.
        fault.status = 200;
        fault.pathPattern = "/v1/users/self/";
        service.addFault(fault);
        // A client of its own keeps the broken connection away from the fixture's client, which is
        // used again at the end.
        httplib::Client fresh(service.baseUrl());
        auto result = fresh.Get(self);
        switch (kind) {
            case FaultKind::DropConnection:
                // An httplib result is false when no complete answer arrived. That differs from an
                // error status, which still gives a result.
                EXPECT_FALSE(result) << name;
                break;
            case FaultKind::TruncatedBody:
                // The client sees the headers' length and fewer bytes, and fails the read.
                EXPECT_FALSE(result) << name;
                break;
            default:
                ASSERT_TRUE(result) << name;
                EXPECT_EQ(result->status, 200);
                EXPECT_NE(result->get_header_value("Content-Type").find("text/html"), std::string::npos);
                // With exceptions turned off, parse returns a discarded value for text that is not
                // JSON.
                EXPECT_TRUE(json::parse(result->body, nullptr, false).is_discarded());
        }
    }
    service.clearFaults();
    EXPECT_EQ(client.get(self).status, 200) << "the service is fine afterwards";
}

TEST_F(FaultsTest, TruncatedBodyDeclaresTheFullLengthAndSendsHalf) {
    auto item = client.get("/v1/users/self/feed?access_token=" + token).body["data"][0];
    auto path = pathOf(item["images"]["standard_resolution"]["url"], service);
    // The complete image has to be fetched before the fault is added, as it is the yardstick for
    // the length and the bytes below.
    auto full = client.raw().Get(path)->body;
    Fault fault;
    fault.kind = FaultKind::TruncatedBody;
    fault.pathPattern = "/media/.*";
    service.addFault(fault);
    std::string declared, received;
    httplib::Client fresh(service.baseUrl());
    // The failed result gives no response to look at, so the header and the bytes are collected by
    // callbacks while they arrive. Returning true from them lets the transfer go on.
    auto result = fresh.Get(
        path, httplib::Headers{},
        [&](const httplib::Response& response) {
            declared = response.get_header_value("Content-Length");
            return true;
        },
        [&](const char* data, std::size_t length) {
            received.append(data, length);
            return true;
        });
    EXPECT_FALSE(result);
    EXPECT_EQ(declared, std::to_string(full.size()));
    // The half is rounded down: of 1001 bytes, 500 arrive while the header still says 1001.
    EXPECT_EQ(received, full.substr(0, full.size() / 2));
}

TEST_F(FaultsTest, LatencyDelaysTheAnswer) {
    Fault slow;
    slow.latencyMs = 150;
    slow.pathPattern = "/v1/users/self/";
    service.addFault(slow);
    EXPECT_EQ(client.get(self).status, 200);
    auto log = service.requestLog();
    ASSERT_FALSE(log.empty());
    // Measured from the service's own record, whose last entry is the request just made, so the
    // client's overhead does not count.
    EXPECT_GE(log.back().end - log.back().start, 150ms);
}

// The network's latency holds every answer, a dropped connection's too.
TEST(ServiceLatency, HoldsEveryAnswer) {
    PhotoService service;
    auto options = smallServiceOptions();
    // A start option that applies to the whole service, unlike the latency of a single fault. This
    // test therefore runs its own service without the fixture.
    options.latencyMs = 120;
    service.start(options);
    const auto token = service.issueToken();
    Fault drop;
    drop.kind = FaultKind::DropConnection;
    drop.pathPattern = "/v1/users/self/feed";
    service.addFault(drop);
    ServiceClient client{service};
    EXPECT_EQ(client.get("/v1/users/self/?access_token=" + token).status, 200);
    EXPECT_NE(client.get("/v1/users/self/feed?access_token=" + token).status, 200);
    const auto log = service.requestLog();
    // Both requests are logged, the dropped one included; issuing the token and adding the fault
    // were direct calls and are not.
    ASSERT_EQ(log.size(), 2u);
    for (const auto& record : log) EXPECT_GE(record.end - record.start, 120ms) << record.path;
}

TEST_F(FaultsTest, AStalledBodyEndsWhenTheServiceStops) {
    Fault stall;
    stall.kind = FaultKind::StalledBody;
    stall.pathPattern = "/v1/users/self/";
    service.addFault(stall);
    // Despite its name it is fulfilled when the first bytes of the body arrive. By then the answer
    // is under way, and stopping the service meets it in the middle.
    std::promise<void> headers;
    auto request = std::async(std::launch::async, [&] {
        httplib::Client fresh(service.baseUrl());
        // Longer than the waits below, so the request can end in time only because the service
        // stops, not because the client gives up.
        fresh.set_read_timeout(30);
        bool announced = false;
        std::string received;
        auto result = fresh.Get(
            self, httplib::Headers{},
            [&](const httplib::Response&) { return true; },
            [&](const char* data, std::size_t length) {
                received.append(data, length);
                // A promise can be fulfilled only once and throws the second time, while this
                // callback may run for several pieces of the body.
                if (!announced) headers.set_value();
                announced = true;
                return true;
            });
        return std::make_pair(static_cast<bool>(result), received);
    });
    ASSERT_EQ(headers.get_future().wait_for(5s), std::future_status::ready);
    // Runs on its own thread so that the time it takes can be limited and checked.
    auto stopped = std::async(std::launch::async, [&] { service.stop(); });
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready) << "stop must not wait for the stalled answer";
    ASSERT_EQ(request.wait_for(10s), std::future_status::ready);
    auto [ok, body] = request.get();
    EXPECT_FALSE(ok);
    // Some bytes got through before the stall, so the client holds a part of an answer that never
    // completed.
    EXPECT_FALSE(body.empty());
}

// Set over HTTP as a test of the app would: a held request answers only once its fault is released;
// extra records lead the answer's list.
TEST_F(FaultsTest, AHeldRequestWaitsForItsReleaseAndExtraRecordsLeadTheList) {
    httplib::Client admin(service.baseUrl());
    httplib::Headers key{{"X-Admin-Key", service.adminKey()}};
    auto held = admin.Post("/admin/faults", key, R"({"path":"/v1/users/self/","held":true,"times":1})",
                           "application/json");
    ASSERT_EQ(held->status, 200) << held->body;
    auto request = std::async(std::launch::async, [&] {
        httplib::Client fresh(service.baseUrl());
        return fresh.Get(self)->status;
    });
    // Still waiting after 200 ms, when a normal answer would have come, so the hold is in force.
    EXPECT_EQ(request.wait_for(200ms), std::future_status::timeout);
    const auto id = json::parse(held->body)["id"].get<int>();
    // Release takes the id from the answer that created the fault. It has to come before the
    // request's result is read, because get would block for as long as the request is held.
    ASSERT_EQ(admin.Post("/admin/faults/release?id=" + std::to_string(id), key, "", "text/plain")->status, 200);
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(request.get(), 200);

    auto extra = admin.Post("/admin/faults", key,
                            R"({"path":"/v1/users/self/feed/?","kind":"extra","records":[42,{"type":"image"}]})",
                            "application/json");
    ASSERT_EQ(extra->status, 200) << extra->body;
    auto feed = client.get("/v1/users/self/feed?access_token=" + token);
    ASSERT_EQ(feed.status, 200);
    const auto& data = feed.body["data"];
    // Two extra records and at least one real post. The first extra is a bare number, so the list
    // may hold entries that are not objects at all.
    ASSERT_GE(data.size(), 3u);
    EXPECT_EQ(data[0], 42);
    EXPECT_EQ(data[1], json({{"type", "image"}}));
    // The feed's own posts follow unchanged; the extra object has no id, so this one is real.
    EXPECT_TRUE(data[2].contains("id"));
}

TEST_F(FaultsTest, FaultsCanBeSetOverHttpWithTheAdminKey) {
    httplib::Client admin(service.baseUrl());
    auto refused = admin.Post("/admin/faults", R"({"kind":"error","status":502})", "application/json");
    EXPECT_EQ(refused->status, 401);
    httplib::Headers key{{"X-Admin-Key", service.adminKey()}};
    auto wrongKey = admin.Post("/admin/faults", httplib::Headers{{"X-Admin-Key", "nope"}},
                               R"({"kind":"error","status":502})", "application/json");
    EXPECT_EQ(wrongKey->status, 401);
    auto added = admin.Post("/admin/faults", key, R"({"path":"/v1/.*","kind":"error","status":502,"times":1})",
                            "application/json");
    ASSERT_EQ(added->status, 200) << added->body;
    EXPECT_EQ(client.get(self).status, 502);
    // The added fault is spent after one use. The second answer also shows that the two refused
    // requests left nothing in force for this path.
    EXPECT_EQ(client.get(self).status, 200);
    // An unclosed bracket is no valid regular expression, so the pattern is checked when the fault
    // is added and not at the first request that meets it.
    auto bad = admin.Post("/admin/faults", key, R"({"path":"(","kind":"error"})", "application/json");
    EXPECT_EQ(bad->status, 400);
    auto badKind = admin.Post("/admin/faults", key, R"({"kind":"explode"})", "application/json");
    EXPECT_EQ(badKind->status, 400);
}

}  // namespace
}  // namespace halvane::photoservice::test
