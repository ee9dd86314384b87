/*
 * Polls a task queue on the calling thread until a condition holds or a steady-clock deadline
 * passes; the fixed-time variant is the same loop with a condition that stays false.
 */
#include "support/RunUntil.h"

#include <chrono>
#include <thread>

namespace halvane::test {

bool runUntil(runtime::TaskQueue& tasks, const std::function<bool()>& done, double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        tasks.drain();
        // Checked before the deadline, so a zero timeout still gets one drain and one check.
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void runFor(runtime::TaskQueue& tasks, double seconds) {
    runUntil(tasks, [] { return false; }, seconds);
}

}  // namespace halvane::test
