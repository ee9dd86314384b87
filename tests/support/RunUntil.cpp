/*
 * Runs posted tasks on the calling thread until a predicate holds or a deadline passes. The other
 * waits are runUntil with their own predicates, while isIdle only looks at the app's state and
 * runs nothing.
 */
#include "support/RunUntil.h"

#include "graphics/ImageRepository.h"
#include "runtime/Application.h"
#include "runtime/display/Stage.h"
#include "runtime/net/HttpClient.h"

#include <chrono>
#include <thread>

namespace halvane::test {

bool runUntil(runtime::TaskQueue& tasks, const std::function<bool()>& done, double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        // Draining comes before the predicate and the predicate before the deadline, so even a
        // timeout of 0 runs what is posted and checks once.
        tasks.drain();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void runFor(runtime::TaskQueue& tasks, double seconds) {
    runUntil(tasks, [] { return false; }, seconds);
}

bool runUntilIdle(runtime::TaskQueue& tasks, const std::function<bool()>& busy, double timeoutSeconds) {
    // Work that ends posts its report first: once it is over, an empty queue means all arrived.
    return runUntil(tasks, [&] { return !busy() && tasks.empty(); }, timeoutSeconds);
}

bool runUntilIdle(runtime::TaskQueue& tasks, const runtime::HttpClient& http, double timeoutSeconds) {
    return runUntilIdle(tasks, [&] { return http.activeTransfers() > 0; }, timeoutSeconds);
}

bool isIdle(runtime::Application& app, const runtime::HttpClient& http) {
    // Transfers are checked before the queue: an answer is posted before its transfer stops
    // counting, so the opposite order could miss one arriving in between.
    if (http.activeTransfers() > 0) return false;
    if (ImageRepository::hasInstance() && ImageRepository::instance().decodingCount() > 0) return false;
    return app.tasks().empty() && app.juggler().empty() && !app.stage().hasEnterFrameListeners();
}

}  // namespace halvane::test
