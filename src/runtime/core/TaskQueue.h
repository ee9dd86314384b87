#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace halvane::runtime {

// The event thread's inbox. Worker threads (network, decoding, web view, video) post their results
// here; the loop runs them in order as they arrive (between frames) and at the start of each frame.
// Posting is the only thread-safe call.
class TaskQueue {
public:
    using Task = std::function<void()>;

    void post(Task task);
    // Runs every task posted before the call; tasks posted meanwhile wait for the next drain.
    // Returns how many ran.
    std::size_t drain();
    bool empty() const;
    // Called (from the posting thread) after each post, e.g. to wake a loop that sleeps on input.
    void setWakeHandler(std::function<void()> wake);
    // Handler for an exception thrown by a task; the remaining tasks still run.
    void setErrorHandler(std::function<void(std::exception_ptr)> handler) { onError_ = std::move(handler); }

private:
    mutable std::mutex mutex_;
    std::vector<Task> pending_;
    std::function<void()> wake_;
    std::function<void(std::exception_ptr)> onError_;
};

}  // namespace halvane::runtime
