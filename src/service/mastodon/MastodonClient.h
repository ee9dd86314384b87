#pragma once

#include "runtime/events/EventDispatcher.h"
#include "runtime/net/HttpClient.h"
#include "service/mastodon/RateLimit.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace halvane::runtime {
class TaskQueue;
class Timer;
class TimerScheduler;
}  // namespace halvane::runtime

namespace halvane::mastodon {

// The requests of one server's API: every one asks for JSON, carries the session's token in its
// Authorization header (never in the address) and follows no redirect. The rate-limit headers of
// every answer are read; after a 429, or when an answer says the budget is spent, nothing more is
// sent before the reset time, and then the requests that waited go in the order they were made,
// the one refused first among them. Only a wait beyond RateLimit::MAX_WAIT_MS gives the 429 back.
class MastodonClient {
public:
    struct Request {
        std::string method = "GET";
        std::string url;  // complete, with its query
        runtime::HttpFields form;  // POST only
        bool authorized = true;    // carries the session's token
    };
    // The answer, and the token it was sent with ("" without one).
    using Handler = std::function<void(runtime::HttpResponse& answer, const std::string& sentToken)>;

    struct Dependencies {
        runtime::HttpClient& http;
        runtime::TaskQueue& tasks;
        runtime::TimerScheduler& timers;
        // Milliseconds since 1970 UTC, the clock rate-limit resets are read against.
        std::function<double()> nowMs;
        std::chrono::milliseconds deadline{60000};
    };

    MastodonClient(Dependencies deps, std::function<std::string()> token);
    ~MastodonClient();
    MastodonClient(const MastodonClient&) = delete;
    MastodonClient& operator=(const MastodonClient&) = delete;

    void send(Request request, Handler onAnswer);
    // Calls `call` after `delayMs` on the timers; dropped with the client.
    void after(double delayMs, std::function<void()> call);

    // When sending may go on; none while it is not paused.
    std::optional<double> pausedUntilMs() const { return pausedUntilMs_; }
    const RateLimit& lastRateLimit() const { return lastRateLimit_; }
    std::size_t inFlight() const { return transfers_.size(); }
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Pending {
        Request request;
        Handler onAnswer;
    };
    struct Delayed;

    void start(Pending pending);
    void onAnswer(std::uint64_t id, Pending pending, std::string sentToken, runtime::HttpResponse& answer);
    void pauseUntil(double atMs);
    void armResume();
    void resume();

    Dependencies deps_;
    std::function<std::string()> token_;
    std::map<std::uint64_t, runtime::HttpTransfer> transfers_;
    std::uint64_t nextID_ = 0;
    std::deque<Pending> waiting_;
    std::optional<double> pausedUntilMs_;
    bool resumeArmed_ = false;
    RateLimit lastRateLimit_;
    std::map<std::uint64_t, std::unique_ptr<Delayed>> delayed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvane::mastodon
