#pragma once

#include "runtime/core/TaskQueue.h"

#include <functional>

namespace halvane::runtime {
class Application;
class HttpClient;
}  // namespace halvane::runtime

namespace halvane::test {

// Drains the task queue until `done` holds or `timeoutSeconds` pass; returns whether it holds.
// Sleeps briefly between empty drains so worker threads get to run.
bool runUntil(runtime::TaskQueue& tasks, const std::function<bool()>& done, double timeoutSeconds = 5);
// Keeps draining for `seconds` (to show that nothing more arrives).
void runFor(runtime::TaskQueue& tasks, double seconds);

// Drains the task queue until the work that `busy` reports is over and nothing is left posted:
// whatever that work would have reported has arrived by then. Returns whether that happened within
// `timeoutSeconds`. This shows that nothing more arrives without waiting a fixed time.
bool runUntilIdle(runtime::TaskQueue& tasks, const std::function<bool()>& busy, double timeoutSeconds = 5);
// The same with no transfer of `http` in flight.
bool runUntilIdle(runtime::TaskQueue& tasks, const runtime::HttpClient& http, double timeoutSeconds = 5);

// Whether an app has nothing left that it would do by itself: no transfer of `http` in flight, no
// task posted, no image decoding, nothing animating (no tween or delayed call, no enter-frame
// listener).
bool isIdle(runtime::Application& app, const runtime::HttpClient& http);

}  // namespace halvane::test
