/*
 * Runs the HTTP loader and client against real servers on the loopback interface. Handlers answer
 * on the server's threads, while the test thread plays the event thread: it runs the TaskQueue
 * through the runUntil family, and there the loader's events reach the listeners. Tests of a plain
 * load go through loadAndWait, which leaves the loader in lastLoader for inspection. What server
 * threads share with the tests sits behind a mutex, an atomic or the Gate. Tests about lifetimes
 * and dropped connections build their own servers and clients, since the order in which these die
 * is what they check.
 */
#include "runtime/net/HttpLoader.h"

#include "runtime/core/TaskQueue.h"
#include "runtime/net/BoundedJson.h"
#include "runtime/net/UrlEncoding.h"
#include "support/LoopbackServer.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace halvane::runtime;
using halvane::test::LoopbackServer;
using halvane::test::runFor;
using halvane::test::runUntil;
using halvane::test::runUntilIdle;

namespace {

// Bytes whose pattern shifts from one block of 256 to the next, so a lost or swapped block shows:
// byte 0 is 0, byte 1 is 7, byte 256 is 1. Zero bytes occur too, which would expose code that
// treats the body as a C string.
std::string binaryPayload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Binds to port 0, which makes the system pick a free port, reads the choice back with getsockname
// and closes the socket without listening. The port isn't reserved afterwards.
int unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Holds slow handlers until the test ends, so the server stops at once.
class Gate {
public:
    // Returns when the gate opens or after the limit, whichever comes first. The predicate covers
    // spurious wake-ups and a gate opened before the wait began; once open it stays open, so later
    // waits return at once.
    void wait(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// What one loader reported.
struct Outcome {
    int completes = 0;
    int errors = 0;
    int progressEvents = 0;
    std::uint64_t lastProgress = 0;
    // -1 means that no error was reported, which keeps it apart from 0, the status of an error
    // without an HTTP answer.
    int errorStatus = -1;
    std::string errorText;
    bool finished() const { return completes + errors > 0; }
};

class HttpLoaderTest : public ::testing::Test {
protected:
    // The handlers run on the server's threads and capture the fixture, so what they touch there
    // needs the mutex, the gate or an atomic.
    void SetUp() override {
        auto& s = server.server;
        s.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(binaryPayload(300000), "application/octet-stream");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes sent so far: twenty chunks of 10000 bytes reach
                // 200000, and the next call ends the body. Its length is not announced up front.
                if (offset >= 200000) {
                    sink.done();
                    return true;
                }
                std::string chunk(10000, 'x');
                sink.write(chunk.data(), chunk.size());
                return true;
            });
        });
        s.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
        s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
        s.Delete("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
        s.Get("/bad", [](const httplib::Request&, httplib::Response& res) {
            res.status = 400;
            res.set_content(R"({"meta":{"code":400,"error_type":"APINotAllowedError"}})", "application/json");
        });
        // Answers the `body` parameter as it stands.
        s.Get("/json", [](const httplib::Request& req, httplib::Response& res) {
            res.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 200;
            res.set_content(req.get_param_value("body"), "application/json");
        });
        s.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/echo?from=redirect"));
        });
        // One byte every 50 ms of a body that never ends: never idle, never done.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
                // The gate serves as a timer that TearDown can cut short.
                gate.wait(std::chrono::milliseconds(50));
                // A failed write returns false, which ends the body once the client has hung up.
                return sink.write("x", 1);
            });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test can tell that the request has arrived while its
            // answer is still held back.
            ++slowRequests;
            gate.wait(std::chrono::seconds(3));
            res.set_content("late", "text/plain");
        });
        server.start();
    }
    void TearDown() override {
        // Opened before the stop, which would otherwise have to wait for handlers still held at
        // the gate, up to 3 seconds for /slow.
        gate.open();
        server.stop();
    }

    // Keeps what the server saw of the last request. It runs on a server thread, so tests take the
    // same mutex to read these fields. The answer names the method, which lets a test check from
    // the client's side too.
    void record(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        lastMethod = req.method;
        lastBody = req.body;
        lastContentType = req.get_header_value("Content-Type");
        lastParams.clear();
        for (const auto& [key, value] : req.params) lastParams.emplace_back(key, value);
        res.set_content("method=" + req.method, "text/plain");
    }

    // Makes a loader whose reports are counted in outcome. The listeners hold outcome by reference
    // and their subscriptions last as long as the fixture, so outcome has to stay alive until the
    // loader has nothing more to report.
    std::shared_ptr<HttpLoader> watchedLoader(Outcome& outcome) {
        auto loader = std::make_shared<HttpLoader>(client);
        subscriptions += loader->addEventListener(HttpLoader::COMPLETE, [&outcome] { ++outcome.completes; });
        subscriptions += loader->addEventListener<IOErrorEvent>(HttpLoader::IO_ERROR, [&outcome](IOErrorEvent& e) {
            ++outcome.errors;
            outcome.errorStatus = e.status;
            outcome.errorText = e.text;
        });
        subscriptions += loader->addEventListener<ProgressEvent>(HttpLoader::PROGRESS, [&outcome](ProgressEvent& e) {
            ++outcome.progressEvents;
            // Progress may repeat a value but must not go backwards.
            EXPECT_GE(e.bytesLoaded, outcome.lastProgress);
            outcome.lastProgress = e.bytesLoaded;
        });
        return loader;
    }

    // Loads to the end and returns what was reported. It waits for the first completion or error,
    // then until queue and client are idle, so that a wrong second report is counted as well. The
    // timeout, in seconds, limits only the first wait.
    Outcome loadAndWait(HttpRequest request, double timeout = 5) {
        Outcome outcome;
        auto loader = watchedLoader(outcome);
        loader->load(std::move(request));
        EXPECT_TRUE(runUntil(tasks, [&] { return outcome.finished(); }, timeout));
        // Keeps the loader past this call, so that tests can read its status, data and response;
        // the next loadAndWait replaces it.
        lastLoader = loader;
        EXPECT_TRUE(runUntilIdle(tasks, client));  // a second report would show here
        return outcome;
    }

    LoopbackServer server;
    Gate gate;
    std::atomic<int> slowRequests{0};
    // Declared before client, which is built on it. Members die in reverse order, so lastLoader
    // and the subscriptions go first, then the client, then the queue.
    TaskQueue tasks;
    HttpClient client{tasks};
    halvane::runtime::SubscriptionBag subscriptions;
    std::shared_ptr<HttpLoader> lastLoader;

    std::mutex mutex;
    std::string lastMethod, lastBody, lastContentType;
    HttpFields lastParams;
};

TEST_F(HttpLoaderTest, BinaryBodyArrivesIntactWithProgress) {
    for (std::string path : {"/binary", "/chunked"}) {
        SCOPED_TRACE(path);
        Outcome outcome = loadAndWait(HttpRequest::get(server.url(path)));
        EXPECT_EQ(outcome.completes, 1);
        EXPECT_EQ(outcome.errors, 0);
        EXPECT_EQ(lastLoader->status(), 200);
        std::string expected = path == "/binary" ? binaryPayload(300000) : std::string(200000, 'x');
        EXPECT_TRUE(lastLoader->data() == expected);
        EXPECT_EQ(lastLoader->bytesLoaded(), expected.size());
        EXPECT_GE(outcome.progressEvents, 1);
        EXPECT_EQ(outcome.lastProgress, expected.size());
        EXPECT_TRUE(lastLoader->errorMessage().empty());
    }
    // lastLoader is now the one for /chunked: its total is known at the end although the server
    // announced none.
    EXPECT_EQ(lastLoader->bytesTotal(), 200000u);
}

TEST_F(HttpLoaderTest, MethodsAndFormReachTheServer) {
    HttpFields form = {{"access_token", "t0k"}, {"text", "a&b c=d é 😀"}, {"action", "follow"}};
    Outcome post = loadAndWait(HttpRequest::post(server.url("/echo"), form));
    EXPECT_EQ(post.completes, 1);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(lastMethod, "POST");
        EXPECT_EQ(lastContentType, "application/x-www-form-urlencoded");
        // Fields keep the order of the form. A space becomes %20 and not a plus sign, & and =
        // inside a value are escaped, and other characters go out as their UTF-8 bytes: two for é,
        // four for the emoji.
        EXPECT_EQ(lastBody, "access_token=t0k&text=a%26b%20c%3Dd%20%C3%A9%20%F0%9F%98%80&action=follow");
        // The server lists the parameters by key, so the form is sorted before comparing:
        // access_token, action, text.
        HttpFields sorted = form;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(lastParams, sorted);
    }
    Outcome del = loadAndWait(HttpRequest::del(server.url("/echo?access_token=t0k")));
    EXPECT_EQ(del.completes, 1);
    EXPECT_EQ(lastLoader->data(), "method=DELETE");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(lastParams, (HttpFields{{"access_token", "t0k"}}));
    }
    Outcome get = loadAndWait(HttpRequest::get(server.url("/redirect")));
    EXPECT_EQ(get.completes, 1);
    EXPECT_EQ(lastLoader->data(), "method=GET");
    // The response carries the address that answered in the end, not the one asked for.
    EXPECT_EQ(lastLoader->response().url, server.url("/echo?from=redirect"));
}

TEST_F(HttpLoaderTest, ErrorStatusIsAnIOErrorWithReadableBody) {
    Outcome outcome = loadAndWait(HttpRequest::get(server.url("/bad?access_token=secret123")));
    EXPECT_EQ(outcome.completes, 0);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.errorStatus, 400);
    EXPECT_EQ(lastLoader->status(), 400);
    EXPECT_NE(lastLoader->data().find("APINotAllowedError"), std::string::npos);
    // The error text must not repeat the token from the query, as such texts tend to end up in
    // logs.
    EXPECT_EQ(outcome.errorText.find("secret123"), std::string::npos) << outcome.errorText;
    EXPECT_EQ(lastLoader->errorMessage(), outcome.errorText);
}

TEST_F(HttpLoaderTest, AnAnswerAskedForAsJsonArrivesDecoded) {
    // Well-formed JSON that nests one level deeper than the decoder accepts, so the depth alone
    // makes it fail.
    const std::string deep = std::string(MAX_JSON_DEPTH + 1, '[') + std::string(MAX_JSON_DEPTH + 1, ']');
    struct Case {
        std::string body;
        std::string status;
        bool decode;
        // Null: no JSON to take, because the body was empty or decoding wasn't asked for.
        // Discarded: decoding was tried and failed. Value: the body as parsed. An error status
        // doesn't prevent decoding, as the case with 400 shows.
        enum { Null, Discarded, Value } expected;
    } cases[] = {
        {R"({"meta":{"code":200},"data":[1,"two"]})", "200", true, Case::Value},
        {R"({"meta":{"code":400,"error_type":"APINotAllowedError"}})", "400", true, Case::Value},
        {"<html>Service Unavailable</html>", "503", true, Case::Discarded},
        {deep, "200", true, Case::Discarded},
        {"", "200", true, Case::Null},
        {R"({"meta":{"code":200}})", "200", false, Case::Null},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40) + " decode=" + std::to_string(c.decode));
        std::string url = server.url("/json");
        // The body travels as a query parameter, so its quotes, braces and brackets have to be
        // escaped.
        url += "?status=" + c.status + "&body=" + encodeQueryValue(c.body);
        auto request = HttpRequest::get(url);
        request.decodeJson = c.decode;
        loadAndWait(request);
        // The raw text stays available whether or not it was decoded, and also when decoding
        // failed.
        EXPECT_EQ(lastLoader->data(), c.body);
        const auto json = lastLoader->takeJson();
        if (c.expected == Case::Null) {
            EXPECT_EQ(json, nullptr);
            continue;
        }
        ASSERT_NE(json, nullptr);
        if (c.expected == Case::Discarded) {
            EXPECT_TRUE(json->is_discarded());
        } else {
            EXPECT_EQ(*json, nlohmann::json::parse(c.body));
        }
        EXPECT_EQ(lastLoader->takeJson(), nullptr);  // handed over once
    }
}

TEST_F(HttpLoaderTest, TransportFailuresAreIOErrors) {
    // A port that was just free: nothing listens there.
    int closedPort = unusedPort();
    Outcome refused = loadAndWait(HttpRequest::get("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    EXPECT_EQ(refused.errors, 1);
    // No HTTP answer came, so there is no status to report.
    EXPECT_EQ(refused.errorStatus, 0);
    EXPECT_FALSE(refused.errorText.empty());

    // Below the size of both bodies, 300000 and 200000 bytes. The first announces its length,
    // while the second shows that it is too large only as it arrives.
    client.setMaxBodySize(100000);
    for (std::string path : {"/binary", "/chunked"}) {
        SCOPED_TRACE(path);
        Outcome tooLarge = loadAndWait(HttpRequest::get(server.url(path)));
        EXPECT_EQ(tooLarge.completes, 0);
        EXPECT_EQ(tooLarge.errors, 1);
        EXPECT_NE(tooLarge.errorText.find("larger than"), std::string::npos) << tooLarge.errorText;
        // What was received before the failure may be kept, but not beyond the limit.
        EXPECT_LE(lastLoader->data().size(), 100000u);
    }
}

TEST_F(HttpLoaderTest, IdleTimeOutEndsASilentRequest) {
    client.setIdleTimeout(1000);
    auto started = std::chrono::steady_clock::now();
    Outcome outcome = loadAndWait(HttpRequest::get(server.url("/slow")), 4);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.completes, 0);
    EXPECT_NE(outcome.errorText.find("No data received"), std::string::npos) << outcome.errorText;
    // The handler holds its answer for 3 seconds, so an end before 2.5 has to come from the
    // time-out of 1 second and not from the server.
    EXPECT_LT(seconds, 2.5);
}

TEST_F(HttpLoaderTest, DeadlineEndsAnAnswerThatTrickles) {
    client.setIdleTimeout(1000);
    client.setDeadline(std::chrono::milliseconds(60000));
    HttpRequest request = HttpRequest::get(server.url("/trickle"));
    // A byte every 50 ms keeps the idle time-out of 1000 ms from firing, and the client's own
    // deadline is a minute away. An end within the 10 seconds of waiting therefore shows that the
    // request's 700 ms take precedence.
    request.deadline = std::chrono::milliseconds(700);
    Outcome outcome = loadAndWait(request, 10);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.completes, 0);
    EXPECT_NE(outcome.errorText.find("timed out"), std::string::npos) << outcome.errorText;
    // The bytes that came before the deadline stay readable.
    EXPECT_GT(lastLoader->data().size(), 0u);

    // Without a deadline of its own, the request has the client's.
    client.setDeadline(std::chrono::milliseconds(500));
    outcome = loadAndWait(HttpRequest::get(server.url("/trickle")), 10);
    EXPECT_EQ(outcome.errors, 1);
}

// On a manual clock the time-outs wait for the clock: a minute passes in a step, not in real time.
TEST_F(HttpLoaderTest, IdleTimeOutAndDeadlineRunOnTheClientsClock) {
    auto clock = std::make_shared<ManualClock>();
    // A second client on the same queue; only its time-outs follow the manual clock, while the
    // network and runUntil go on in real time.
    HttpClient stepped(tasks, clock);
    int progressReports = 0;
    // Starts a load, waits until underWay says that the server is busy with it, and checks that
    // nothing has failed so far. Only then does the clock jump 61 seconds, just past the
    // one-minute limits; the error has to follow within 2 real seconds. Moving the clock earlier
    // could miss the phase under test.
    auto failureAfterAMinute = [&](HttpRequest request, const std::function<bool()>& underWay) {
        std::string error;
        auto loader = std::make_shared<HttpLoader>(stepped);
        auto failed = loader->addEventListener<IOErrorEvent>(HttpLoader::IO_ERROR, [&](IOErrorEvent& e) { error = e.text; });
        auto progress = loader->addEventListener(HttpLoader::PROGRESS, [&] { ++progressReports; });
        loader->load(std::move(request));
        EXPECT_TRUE(runUntil(tasks, underWay));
        EXPECT_TRUE(error.empty()) << error;
        clock->advance(61);
        EXPECT_TRUE(runUntil(tasks, [&] { return !error.empty(); }, 2));
        return error;
    };

    // Zero turns the deadline off, so only the idle time-out can end the silent request. It was
    // not set here, and the message shows its default of 60000 ms.
    stepped.setDeadline(std::chrono::milliseconds(0));
    std::string error = failureAfterAMinute(HttpRequest::get(server.url("/slow")), [&] { return slowRequests > 0; });
    EXPECT_NE(error.find("No data received for 60000 ms"), std::string::npos) << error;

    // Never idle: the deadline ends it.
    stepped.setIdleTimeout(0);
    HttpRequest trickle = HttpRequest::get(server.url("/trickle"));
    trickle.deadline = std::chrono::minutes(1);
    // A progress report shows that the body has begun to arrive.
    error = failureAfterAMinute(trickle, [&] { return progressReports > 0; });
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(HttpLoaderTest, ClosedOrDroppedLoaderIsNeverCalledBack) {
    Outcome closed, dropped, reloaded;
    auto closing = watchedLoader(closed);
    closing->load(HttpRequest::get(server.url("/binary")));
    // No task has run since load(), so whatever the transfer posts finds the loader closed.
    closing->close();
    EXPECT_FALSE(closing->isLoading());
    {
        // The block holds the test's only pointer to this loader, so leaving it drops the loader
        // in the middle of its load.
        auto dropping = watchedLoader(dropped);
        dropping->load(HttpRequest::get(server.url("/binary")));
    }
    // Closed after the answer arrived but before the event thread took it.
    Outcome late;
    auto lateCloser = watchedLoader(late);
    lateCloser->load(HttpRequest::get(server.url("/echo")));
    while (client.activeTransfers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above waits without running any task, so the answer is still in the queue when the
    // loader closes. Running the queue here would deliver it and miss the case.
    EXPECT_FALSE(tasks.empty());
    lateCloser->close();
    // A second load replaces the first: one report only, for the second.
    auto reloading = watchedLoader(reloaded);
    reloading->load(HttpRequest::get(server.url("/binary")));
    reloading->load(HttpRequest::get(server.url("/echo")));
    ASSERT_TRUE(runUntil(tasks, [&] { return reloaded.finished(); }));
    // Gives reports from the closed, dropped or replaced loads the time to show up before the
    // counts are checked.
    EXPECT_TRUE(runUntilIdle(tasks, client));
    EXPECT_EQ(closed.completes + closed.errors + closed.progressEvents, 0);
    EXPECT_EQ(dropped.completes + dropped.errors + dropped.progressEvents, 0);
    EXPECT_EQ(late.completes + late.errors, 0);
    EXPECT_EQ(reloaded.completes, 1);
    EXPECT_EQ(reloading->data(), "method=GET");
    EXPECT_TRUE(runUntil(tasks, [&] { return client.activeTransfers() == 0; }));
}

// Notes the thread that destroys it: whatever a handler captured.
struct DestroyedOn {
    std::thread::id* where;
    // A copy writes here as well, so the thread noted in the end is that of the last one
    // destroyed.
    ~DestroyedOn() { *where = std::this_thread::get_id(); }
};

TEST(HttpClientLifetime, CancelledHandlersDieOnTheEventThread) {
    LoopbackServer server;
    Gate gate;
    std::atomic<int> arrived{0};
    server.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        gate.wait(std::chrono::seconds(3));
        res.set_content("late", "text/plain");
    });
    server.start();
    TaskQueue tasks;
    HttpClient client(tasks);
    std::thread::id completionGone, progressGone;
    {
        auto completionProbe = std::make_shared<DestroyedOn>(DestroyedOn{&completionGone});
        auto progressProbe = std::make_shared<DestroyedOn>(DestroyedOn{&progressGone});
        auto transfer = client.start(
            HttpRequest::get(server.url("/slow")), [completionProbe](HttpResponse&) {},
            [progressProbe](std::uint64_t, std::uint64_t) {});
        // The test gives up its own references, so that those inside the handlers are the last.
        // Otherwise the probes would die at the end of this block, on this thread, whatever the
        // client did.
        completionProbe.reset();
        progressProbe.reset();
        // In flight on the network thread, so its side of the transfer holds the handlers too.
        ASSERT_TRUE(runUntil(tasks, [&] { return arrived > 0; }));
        transfer.cancel();
        ASSERT_TRUE(runUntil(tasks, [&] { return client.activeTransfers() == 0; }));
    }
    // This thread runs the queue, so it is the event thread. A handler destroyed on the network
    // thread could take objects with it that belong here.
    EXPECT_EQ(completionGone, std::this_thread::get_id());
    EXPECT_EQ(progressGone, std::this_thread::get_id());
    gate.open();
    server.stop();
}

// A transfer counts as active until its completion waits on the event thread, so a caller that
// sees no transfer active finds every answer posted.
// Also when the answer is decoded on the way.
TEST(HttpClientLifetime, ATransferCountsUntilItsCompletionIsPosted) {
    LoopbackServer server;
    server.server.Get("/answer", [](const httplib::Request&, httplib::Response& res) { res.set_content("[1]", "application/json"); });
    server.start();
    for (const bool decode : {false, true}) {
        SCOPED_TRACE(decode ? "decoded" : "raw");
        TaskQueue tasks;
        HttpClient client(tasks);
        std::mutex mutex;
        std::vector<std::size_t> activeAtPost;
        // Called when a task is posted, which happens off this thread, hence the mutex. It records
        // how many transfers count as active at that very moment.
        tasks.setWakeHandler([&] {
            std::lock_guard lock(mutex);
            activeAtPost.push_back(client.activeTransfers());
        });
        bool done = false;
        auto request = HttpRequest::get(server.url("/answer"));
        request.decodeJson = decode;
        auto transfer = client.start(request, [&](HttpResponse&) { done = true; });
        ASSERT_TRUE(runUntil(tasks, [&] { return done; }));
        // Taken away before the locals it captures: mutex and activeAtPost are declared after the
        // queue and the client, so they die first.
        tasks.setWakeHandler(nullptr);
        std::lock_guard lock(mutex);
        // One post for each answer, decoded or not. The transfer still counts as active at that
        // moment; a 0 would mean that a caller could see no active transfer while the answer was
        // not yet in the queue.
        ASSERT_EQ(activeAtPost.size(), 1u);
        EXPECT_EQ(activeAtPost[0], 1u);
    }
    server.stop();
}

TEST_F(HttpLoaderTest, ClosingFromAProgressListenerEndsTheLoadQuietly) {
    Outcome outcome;
    auto loader = watchedLoader(outcome);
    // Added after the counting listener of watchedLoader. The loader is captured by reference,
    // since a shared pointer held by its own listener could keep it alive.
    subscriptions += loader->addEventListener(HttpLoader::PROGRESS, [&] { loader->close(); });
    loader->load(HttpRequest::get(server.url("/chunked")));
    ASSERT_TRUE(runUntil(tasks, [&] { return outcome.progressEvents > 0; }));
    EXPECT_TRUE(runUntilIdle(tasks, client));
    // The body comes in twenty chunks, so more reports would follow if close() didn't stop them.
    // Neither a completion nor an error may come after it.
    EXPECT_EQ(outcome.progressEvents, 1);
    EXPECT_FALSE(outcome.finished());
    EXPECT_FALSE(loader->isLoading());
}

TEST(HttpClientLifetime, DestroyedClientCallsNothing) {
    LoopbackServer server;
    Gate gate;
    server.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait(std::chrono::seconds(3));
        res.set_content("late", "text/plain");
    });
    server.start();
    TaskQueue tasks;
    int calls = 0;
    // Declared outside the block, so the loader outlives the client it was built with.
    std::shared_ptr<HttpLoader> loader;
    {
        HttpClient client(tasks);
        loader = std::make_shared<HttpLoader>(client);
        loader->load(HttpRequest::get(server.url("/slow")));
        auto decoded = HttpRequest::get(server.url("/slow"));
        decoded.decodeJson = true;
        auto raw = client.start(HttpRequest::get(server.url("/slow")), [&](HttpResponse&) { ++calls; });
        auto rawDecoded = client.start(decoded, [&](HttpResponse&) { ++calls; });
        raw.release();
        rawDecoded.release();  // even a transfer nobody cancels stays silent once the client is gone
        // Lets the requests get under way; the gate holds back their answers, so they are still
        // open when the client is destroyed at the end of the block.
        runFor(tasks, 0.1);
    }
    {
        auto subscription = loader->addEventListener(HttpLoader::COMPLETE, [&] { ++calls; });
        // Only now can the server answer, with the client gone. The queue runs on to catch any
        // callback that would still come through.
        gate.open();
        runFor(tasks, 0.2);
    }
    EXPECT_EQ(calls, 0);
    loader->load(HttpRequest::get(server.url("/slow")));  // the client is gone: a no-op
    runFor(tasks, 0.1);
    EXPECT_EQ(calls, 0);
    server.stop();
}

}  // namespace

namespace {

// A server of raw sockets that answers every GET on a connection it keeps open, and drops a
// connection without a word when a POST comes on it: what a pooled connection that the server
// closed meanwhile looks like to the client. Counts the POSTs it saw.
class DroppingServer {
public:
    // Port 0 lets the system choose, and getsockname tells which port it was. The socket listens
    // before the thread starts, so a client can connect as soon as the constructor returns.
    DroppingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~DroppingServer() {
        // The order matters: the flag is set and the listener shut down, so that the blocked
        // accept returns. The accepting thread is joined before the connections, because it alone
        // adds to connections_; going through the vector earlier would race with it.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        for (std::thread& connection : connections_) connection.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int posts() const { return posts_; }

private:
    void serve() {
        while (!stopping_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            // One thread per connection, so a connection kept open doesn't keep the next one from
            // being accepted.
            connections_.emplace_back([this, fd] { answer(fd); });
        }
    }
    void answer(int fd) {
        // A connection without data for 2 seconds is given up, so joining its thread in the
        // destructor can't hang on a client that keeps it open.
        timeval wait{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string pending;
        char buffer[4096];
        for (;;) {
            // Collects input until the blank line that ends the headers, as a request may arrive
            // in several pieces.
            const auto end = pending.find("\r\n\r\n");
            if (end == std::string::npos) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                pending.append(buffer, std::size_t(got));
                continue;
            }
            const bool post = pending.starts_with("POST");
            pending.clear();  // the tests' forms are small and sent with their headers
            if (post) {
                // Counted before the connection closes, so the count is up to date when the client
                // notices. Leaving the loop without a reply is what makes the connection die.
                ++posts_;
                break;
            }
            // The length has to match the two bytes of the body: it tells the client where the
            // answer ends on a connection that stays open.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    // Written by the connection threads and read by the test.
    std::atomic<int> posts_{0};
    std::thread thread_;
    std::vector<std::thread> connections_;
};

}  // namespace

// The transport never sends a request twice that may change the service's state: a POST on a
// pooled connection that died would be sent again on a new one.
TEST(HttpClientRetries, APostIsSentOnceEvenWhenItsConnectionDies) {
    // Declared first, so it is destroyed last: the client is gone by the time the server joins its
    // connection threads.
    DroppingServer server;
    TaskQueue tasks;
    HttpClient client{tasks};
    // Sends one request and waits for its end, be it success or error, since the POST gets no
    // answer. The subscriptions end with the call, as do the locals that their listeners capture.
    auto send = [&](HttpRequest request) {
        bool done = false;
        auto loader = std::make_shared<HttpLoader>(client);
        SubscriptionBag listening;
        listening += loader->addEventListener(HttpLoader::COMPLETE, [&] { done = true; });
        listening += loader->addEventListener(HttpLoader::IO_ERROR, [&] { done = true; });
        loader->load(std::move(request));
        EXPECT_TRUE(runUntil(tasks, [&] { return done; }));
    };
    send(HttpRequest::get(server.url("/warm")));  // leaves a connection in the pool
    send(HttpRequest::post(server.url("/unfollow"), {{"action", "unfollow"}}));
    // The server drops every connection that brings a POST and counts it there, so a second
    // attempt on a new connection would make this 2.
    EXPECT_EQ(server.posts(), 1);
}
