#include "runtime/animation/TimerScheduler.h"

#include "runtime/animation/Timer.h"

#include <algorithm>
#include <cmath>

namespace halvane::runtime {

namespace {
// Due times are sums of decimal fractions; a tick due within this of now counts as due.
constexpr double DUE_TOLERANCE = 1e-9;
}  // namespace

TimerScheduler::~TimerScheduler() {
    for (Timer* timer : timers_) {
        if (!timer) continue;
        timer->scheduler_ = nullptr;
        timer->running_ = false;
    }
}

void TimerScheduler::advanceTo(double nowSeconds) {
    if (!(nowSeconds >= now_) || !std::isfinite(nowSeconds)) return;
    ++walkDepth_;
    struct Leave {
        TimerScheduler* self;
        ~Leave() {
            if (--self->walkDepth_ == 0) std::erase(self->timers_, nullptr);
        }
    } leave{this};

    // Looked up afresh for each tick: handlers start, stop and destroy timers. If a handler
    // throws, now() stays at its tick and the next call carries on with the ticks still due.
    while (Timer* timer = nextDue(nowSeconds)) {
        now_ = std::max(now_, timer->due_);
        timer->tick();
    }
    now_ = std::max(now_, nowSeconds);
}

std::size_t TimerScheduler::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer* t) { return t && t->running(); }));
}

std::optional<double> TimerScheduler::nextDueTime() const {
    std::optional<double> next;
    for (const Timer* timer : timers_)
        if (timer && timer->running_ && (!next || timer->due_ < *next)) next = timer->due_;
    return next;
}

void TimerScheduler::attach(Timer* timer) { timers_.push_back(timer); }

void TimerScheduler::detach(Timer* timer) {
    auto found = std::find(timers_.begin(), timers_.end(), timer);
    if (found == timers_.end()) return;
    if (walkDepth_ > 0) {
        *found = nullptr;
    } else {
        timers_.erase(found);
    }
}

Timer* TimerScheduler::nextDue(double limit) const {
    Timer* best = nullptr;
    for (Timer* timer : timers_) {
        if (!timer || !timer->running_ || timer->due_ > limit + DUE_TOLERANCE) continue;
        if (!best || timer->due_ < best->due_ ||
            (timer->due_ == best->due_ && timer->sequence_ < best->sequence_)) {
            best = timer;
        }
    }
    return best;
}

}  // namespace halvane::runtime
