#include "runtime/scroll/VelocityTracker.h"

namespace halvane::runtime {

void VelocityTracker::addSample(double timeSeconds, Point position) {
    if (count_ > 0) {
        const double newestTime = samples_[newest_].time;
        if (timeSeconds == newestTime) {
            samples_[newest_].position = position;
            return;
        }
        if (timeSeconds < newestTime) count_ = 0;
    }
    newest_ = count_ == 0 ? 0 : (newest_ + 1) % CAPACITY;
    samples_[newest_] = {timeSeconds, position};
    if (count_ < CAPACITY) ++count_;
}

const VelocityTracker::Sample& VelocityTracker::sample(std::size_t ageIndex) const {
    return samples_[(newest_ + CAPACITY - ageIndex) % CAPACITY];
}

Point VelocityTracker::velocity(double nowSeconds) const {
    const double oldest = nowSeconds - window_;
    std::size_t used = 0;
    double meanT = 0, meanX = 0, meanY = 0;
    for (; used < count_ && sample(used).time >= oldest; ++used) {
        const Sample& s = sample(used);
        meanT += s.time;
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
        const double dt = s.time - meanT;
        tt += dt * dt;
        tx += dt * (s.position.x - meanX);
        ty += dt * (s.position.y - meanY);
    }
    if (tt <= 0) return {};
    return {tx / tt, ty / tt};
}

}  // namespace halvane::runtime
