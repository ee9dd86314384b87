/*
 * Keeps recent touch samples in a ring buffer and fits a line through them on request. addSample
 * writes at newest_, and velocity walks back from there until the horizon or count_ ends it.
 */
#include "runtime/scroll/VelocityTracker.h"

namespace halvane::runtime {

void VelocityTracker::addSample(double timeSeconds, Point position) {
    if (count_ > 0) {
        Sample& newest = samples_[newest_];
        if (timeSeconds == newest.time) {
            newest.position = position;
            return;
        }
        if (timeSeconds < newest.time) {
            count_ = 0;
        } else if (position == newest.position) {
            return;
        }
    }
    // Once the buffer is full this overwrites the oldest sample.
    newest_ = count_ == 0 ? 0 : (newest_ + 1) % CAPACITY;
    samples_[newest_] = {timeSeconds, position};
    if (count_ < CAPACITY) ++count_;
}

const VelocityTracker::Sample& VelocityTracker::sample(std::size_t ageIndex) const {
    // CAPACITY is added first because the indices are unsigned: newest 1 and age 3 give (1 + 20 -
    // 3) % 20 = 18.
    return samples_[(newest_ + CAPACITY - ageIndex) % CAPACITY];
}

Point VelocityTracker::velocity(double nowSeconds) const {
    if (count_ < 2) return {};
    const double newestTime = sample(0).time;
    if (nowSeconds - newestTime >= STOPPED - 1e-9) return {};
    const double oldest = newestTime - HORIZON - 1e-9;
    std::size_t used = 0;
    double meanT = 0, meanX = 0, meanY = 0;
    for (; used < count_ && sample(used).time >= oldest; ++used) {
        const Sample& s = sample(used);
        // Relative to the newest, so large clock values lose no precision.
        meanT += s.time - newestTime;
        meanX += s.position.x;
        meanY += s.position.y;
    }
    if (used < 2) return {};
    meanT /= static_cast<double>(used);
    meanX /= static_cast<double>(used);
    meanY /= static_cast<double>(used);
    double tt = 0, tx = 0, ty = 0;
    for (std::size_t i = 0; i < used; ++i) {
        const Sample& s = sample(i);
        const double dt = s.time - newestTime - meanT;
        tt += dt * dt;
        tx += dt * (s.position.x - meanX);
        ty += dt * (s.position.y - meanY);
    }
    if (tt <= 0) return {};
    // The slope of the fitted line: x of 0, 5 and 10 at 0, 0.01 and 0.02 seconds gives 0.1 /
    // 0.0002 = 500.
    return {tx / tt, ty / tt};
}

}  // namespace halvane::runtime
