#pragma once

#include "photoservice/PhotoService.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/HttpClient.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::test {

// The stand-in photo service on an ephemeral loopback port, with the event thread's task queue and an
// HTTP client posting into it, for end-to-end tests over real HTTP. runUntil is the event loop.
class ServiceFixture {
    // First, so the network thread's wake-ups find them until the client is gone.
    std::mutex mutex_;
    std::condition_variable posted_;
    bool wake_ = false;

public:
    using Clock = std::chrono::steady_clock;

    // A seeded data set small enough to start in well under a second.
    static photoservice::Options smallServiceOptions();

    explicit ServiceFixture(photoservice::Options options = smallServiceOptions());
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    photoservice::PhotoService service;
    std::string baseURL;  // web, API and image host, e.g. "http://127.0.0.1:41234"
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};

    // Runs posted tasks (and the extra pumps) until the predicate holds or the time is up. Returns
    // the predicate's last value.
    bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the loop for that long whatever happens (to show that something does not happen).
    void runFor(std::chrono::milliseconds duration);
    // Runs the loop until no transfer is in flight and nothing is posted: whatever they would
    // report has arrived. Returns whether that happened in time.
    bool runUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Called on every turn of the loop, e.g. to iterate GTK's main context for a real web view.
    void addPump(std::function<void()> pump) { pumps_.push_back(std::move(pump)); }

    // What the service logged, in order of arrival, of the requests whose path begins with that
    // prefix ("" for all).
    std::vector<photoservice::RequestRecord> requests(std::string_view pathPrefix = {}) const;
    // The value of a key of a query or form, or "<absent>".
    static std::string value(const photoservice::QueryPairs& pairs, std::string_view key);
    static std::vector<std::string> keys(const photoservice::QueryPairs& pairs);

private:
    void turn(Clock::time_point until);

    std::vector<std::function<void()>> pumps_;
};

}  // namespace halvane::test
