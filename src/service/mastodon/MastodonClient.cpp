/*
 * Sends one server's API requests through the given HTTP client and holds them back while a rate
 * limit lasts. A request goes from send() to start(), or into waiting_ while pausedUntilMs_ is
 * set. Its answer comes back to onAnswer(), which reads the limit headers and may pause before
 * handing it on. armResume() and resume() end the pause with a timer from after() and start what
 * waited.
 */
#include "service/mastodon/MastodonClient.h"

#include "runtime/animation/Timer.h"
#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"

#include <cmath>

namespace halvane::mastodon {

struct MastodonClient::Delayed {
    std::unique_ptr<runtime::Timer> timer;
    runtime::Subscription done;
};

MastodonClient::MastodonClient(Dependencies deps, std::function<std::string()> token)
    : deps_(std::move(deps)), token_(std::move(token)) {}

MastodonClient::~MastodonClient() {
    *alive_ = false;
    // Cancelling the transfers before anything else: none of their handlers may run now.
    transfers_.clear();
    delayed_.clear();
}

void MastodonClient::send(Request request, Handler onAnswer) {
    Pending pending{std::move(request), std::move(onAnswer)};
    if (pausedUntilMs_) {
        waiting_.push_back(std::move(pending));
        return;
    }
    start(std::move(pending));
}

void MastodonClient::start(Pending pending) {
    runtime::HttpRequest http;
    http.method = pending.request.method;
    http.url = pending.request.url;
    if (http.method == "POST") http.form = pending.request.form;
    http.followRedirects = false;
    http.deadline = deps_.deadline;
    http.decodeJson = true;
    http.headers.emplace_back("Accept", "application/json");
    // Asked for at every start, so a request that waited goes out with the token current then. The
    // copy kept by the handler tells the caller which token this answer belongs to.
    std::string token = pending.request.authorized && token_ ? token_() : std::string();
    if (!token.empty()) http.headers.emplace_back("Authorization", "Bearer " + token);
    const std::uint64_t id = ++nextID_;
    auto handler = [this, alive = std::weak_ptr<bool>(alive_), id, pending, token](runtime::HttpResponse& answer) mutable {
        if (alive.expired()) return;
        onAnswer(id, std::move(pending), std::move(token), answer);
    };
    auto transfer = deps_.http.start(std::move(http), std::move(handler));
    // If the handler has already run inside the client's start(), an entry added now would stay
    // behind and be counted by inFlight().
    if (transfer.active()) transfers_.emplace(id, std::move(transfer));
}

void MastodonClient::onAnswer(std::uint64_t id, Pending pending, std::string sentToken, runtime::HttpResponse& answer) {
    if (auto found = transfers_.find(id); found != transfers_.end()) {
        found->second.release();
        transfers_.erase(found);
    }
    const double now = deps_.nowMs ? deps_.nowMs() : 0;
    // Status 0 leaves the last known limits in place.
    if (answer.status != 0) lastRateLimit_ = RateLimit::fromHeaders(answer.headers, now);
    if (answer.status == 429) {
        const double retryAt = RateLimit::retryAtMs(answer.headers, now);
        const bool absurd = lastRateLimit_.resetAtMs && *lastRateLimit_.resetAtMs - now > RateLimit::MAX_WAIT_MS;
        if (!absurd) {
            runtime::log::debug("Too many requests: the server's requests wait " +
                                std::to_string(std::lround((retryAt - now) / 1000)) + " s");
            pauseUntil(retryAt);
            // The caller's handler is not told of this 429: the request goes ahead of those
            // already waiting and is sent again by resume().
            waiting_.push_front(std::move(pending));
            return;
        }
    } else if (lastRateLimit_.exhausted() && lastRateLimit_.resetAtMs && *lastRateLimit_.resetAtMs > now &&
               *lastRateLimit_.resetAtMs - now <= RateLimit::MAX_WAIT_MS) {
        // The budget is spent: a request now would only be refused.
        pauseUntil(*lastRateLimit_.resetAtMs);
    }
    // Called once the pause is set, so a request the handler sends from here joins waiting_.
    if (pending.onAnswer) pending.onAnswer(answer, sentToken);
}

void MastodonClient::pauseUntil(double atMs) {
    // A later time extends a running pause, an earlier one changes nothing: 5000 followed by 3000
    // stays 5000.
    if (!pausedUntilMs_ || *pausedUntilMs_ < atMs) pausedUntilMs_ = atMs;
    armResume();
}

void MastodonClient::armResume() {
    // One resume timer is enough even when the pause grows. Armed at 0 for 10000 and extended to
    // 30000 meanwhile, it still fires at 10000; resume() then finds 20000 ms left and arms again.
    if (resumeArmed_ || !pausedUntilMs_) return;
    resumeArmed_ = true;
    const double now = deps_.nowMs ? deps_.nowMs() : 0;
    after(std::max(*pausedUntilMs_ - now, runtime::Timer::MINIMUM_DELAY_MS), [this] {
        // Cleared before resume(), whose own armResume() would otherwise return at once and leave
        // the queue waiting without a timer.
        resumeArmed_ = false;
        resume();
    });
}

void MastodonClient::resume() {
    if (!pausedUntilMs_) return;
    const double now = deps_.nowMs ? deps_.nowMs() : 0;
    // The timers and the wall clock may not agree: wait for the wall clock.
    if (now < *pausedUntilMs_) {
        armResume();
        return;
    }
    pausedUntilMs_.reset();
    // The queue is emptied into a local one first, because an answer arriving during the loop may
    // put its request back into waiting_.
    auto ready = std::move(waiting_);
    waiting_.clear();
    while (!ready.empty()) {
        auto next = std::move(ready.front());
        ready.pop_front();
        // An answer among them may pause again: the rest wait once more, in their order.
        if (pausedUntilMs_) {
            // With A, B and C ready and A refused at once, A is already at the front of waiting_;
            // B and C follow behind it.
            waiting_.push_back(std::move(next));
            continue;
        }
        start(std::move(next));
    }
}

void MastodonClient::after(double delayMs, std::function<void()> call) {
    const std::uint64_t id = ++nextID_;
    auto delayed = std::make_unique<Delayed>();
    delayed->timer = std::make_unique<runtime::Timer>(deps_.timers, std::max(delayMs, runtime::Timer::MINIMUM_DELAY_MS), 1);
    delayed->done = delayed->timer->addEventListener(
        runtime::Timer::TIMER_COMPLETE, [this, id, call = std::move(call)] {
            auto found = delayed_.find(id);
            if (found == delayed_.end()) return;
            // The timer is let go after its notice has returned.
            deps_.tasks.post([held = std::shared_ptr<Delayed>(std::move(found->second))] {});
            // The entry goes before the call, so nothing of the client is touched once the call
            // has begun.
            delayed_.erase(found);
            call();
        });
    delayed->timer->start();
    delayed_.emplace(id, std::move(delayed));
}

}  // namespace halvane::mastodon
