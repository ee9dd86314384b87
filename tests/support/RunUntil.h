#pragma once

#include "runtime/core/TaskQueue.h"

#include <functional>

namespace halvane::test {

// Drains the task queue until `done` holds or `timeoutSeconds` pass; returns whether it holds.
// Sleeps briefly between empty drains so worker threads get to run.
bool runUntil(runtime::TaskQueue& tasks, const std::function<bool()>& done, double timeoutSeconds = 5);
// Keeps draining for `seconds` (to show that nothing more arrives).
void runFor(runtime::TaskQueue& tasks, double seconds);

}  // namespace halvane::test
