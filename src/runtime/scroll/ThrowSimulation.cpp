/*
 * Computes a slowing glide in closed form: the constructor derives duration and rest position, and
 * position and velocity at any time follow from them without stepping. retarget and stopAt change
 * the rest position and possibly the duration, so they belong before sampling starts.
 */
#include "runtime/scroll/ThrowSimulation.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace halvane::runtime {

namespace {

double checkedRate(double rate) {
    // Written as a negation so that NaN is refused too; a rate of 1 would make the logarithm below
    // zero's divisor case, ln(1) = 0.
    if (!(rate > 0 && rate < 1)) {
        throw std::invalid_argument("deceleration rate must lie between 0 and 1, got " + std::to_string(rate));
    }
    return rate;
}

}  // namespace

// With v0 in pixels per millisecond and k = ln(rate) < 0, the velocity after t ms is v0·rate^t
// and the distance covered v0·(rate^t − 1)/k. The glide ends when the speed reaches the minimum.

double ThrowSimulation::durationFor(double velocity, double decelerationRate) {
    const double speed = std::abs(velocity);
    if (!(speed > MINIMUM_VELOCITY)) return 0;
    // For 1000 pixels per second at rate 0.998 this is ln(0.02) / ln(0.998), about 1954 ms or 1.95
    // seconds.
    return std::log(MINIMUM_VELOCITY / speed) / std::log(checkedRate(decelerationRate)) / 1000.0;
}

double ThrowSimulation::distanceFor(double velocity, double decelerationRate) {
    const double speed = std::abs(velocity);
    if (!(speed > MINIMUM_VELOCITY)) return 0;
    const double k = std::log(checkedRate(decelerationRate));
    return std::copysign((speed - MINIMUM_VELOCITY) / 1000.0 / -k, velocity);
}

ThrowSimulation::ThrowSimulation(double start, double velocity, double decelerationRate)
    : start_(start), velocity_(velocity), rate_(checkedRate(decelerationRate)) {
    if (!std::isfinite(start) || !std::isfinite(velocity)) {
        throw std::invalid_argument("a throw needs a finite start and velocity");
    }
    duration_ = durationFor(velocity, rate_);
    target_ = start_ + distanceFor(velocity, rate_);
}

void ThrowSimulation::retarget(double target, double minimumDuration) {
    target_ = target;
    if (duration_ < minimumDuration) duration_ = minimumDuration;
}

void ThrowSimulation::stopAt(double target) {
    const double freeDistance = distanceFor(velocity_, rate_);
    const double distance = target - start_;
    // The product is positive only if both distances point the same way, so a target at or behind
    // the start is not on the path.
    const bool onPath = freeDistance != 0 && distance * freeDistance > 0 && std::abs(distance) < std::abs(freeDistance);
    if (!onPath) {
        retarget(target);
        return;
    }
    // The free path covers |v0|·(1 − rate^t)/−k after t ms; solve for the time it covers `distance`.
    const double k = std::log(rate_);
    const double speedPerMs = std::abs(velocity_) / 1000.0;
    // The argument stays above zero because the target is nearer than the free rest position. At
    // 1000 pixels per second, 200 pixels take about 0.26 seconds.
    duration_ = std::log(1 - std::abs(distance) * -k / speedPerMs) / k / 1000.0;
    target_ = target;
}

double ThrowSimulation::coveredAt(double seconds) const {
    if (seconds >= duration_) return 1;
    if (seconds <= 0) return 0;
    // Dividing by the share reached at duration_ makes the curve end at exactly 1 for whatever
    // distance retarget has set.
    return (1 - std::pow(rate_, seconds * 1000.0)) / (1 - std::pow(rate_, duration_ * 1000.0));
}

double ThrowSimulation::positionAt(double seconds) const {
    if (seconds >= duration_) return target_;
    return start_ + (target_ - start_) * coveredAt(seconds);
}

double ThrowSimulation::velocityAt(double seconds) const {
    if (seconds >= duration_ || seconds < 0) return 0;
    const double k = std::log(rate_);
    const double perMs = -k * std::pow(rate_, seconds * 1000.0) / (1 - std::pow(rate_, duration_ * 1000.0));
    return (target_ - start_) * perMs * 1000.0;
}

}  // namespace halvane::runtime
