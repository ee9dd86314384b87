/*
 * Tasks gather under the mutex and run outside it, so a running task can post more without
 * deadlock.
 */
#include "runtime/core/TaskQueue.h"

namespace halvane::runtime {

void TaskQueue::post(Task task) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(task));
        wake = wake_;
    }
    // Called on a copy after unlocking, so the handler may use the queue itself.
    if (wake) wake();
}

std::size_t TaskQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (auto& task : batch) {
        try {
            task();
        } catch (...) {
            // Without a handler the exception leaves drain() and the rest of the batch is dropped.
            if (!onError_) throw;
            onError_(std::current_exception());
        }
    }
    return batch.size();
}

bool TaskQueue::empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

void TaskQueue::setWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

}  // namespace halvane::runtime
