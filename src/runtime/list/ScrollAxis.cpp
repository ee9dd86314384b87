/*
 * Moves one scroll position through drags, throws, page snaps, eased moves and spring backs, with
 * motion_ naming the single motion in progress. A drag runs beginDrag, dragBy, release, and
 * release picks the motion that follows. The owner then calls advance with elapsed seconds until
 * isAnimating() is false. Motions that run out go through finishMotion, which may chain a spring
 * back onto an edge.
 */
#include "runtime/list/ScrollAxis.h"

#include "runtime/animation/Transitions.h"
#include "runtime/scroll/PageSnap.h"

#include <algorithm>
#include <cmath>

namespace halvane::runtime {

ElasticEdge ScrollAxis::edge() const {
    ElasticEdge edge(0, maximum_);
    edge.elasticity = settings.elasticity;
    edge.throwElasticity = settings.throwElasticity;
    edge.springBackDuration = settings.springBackDuration;
    return edge;
}

double ScrollAxis::snap(double position) const { return settings.snapToPixels ? snapToPixel(position) : position; }

void ScrollAxis::setMaximum(double value) {
    // A non-finite or negative length means nothing to scroll. The 1e-9 keeps rounding noise from
    // adding a pixel: 300.2 becomes 301, but 300.0000000001 stays 300.
    value = std::isfinite(value) ? std::max(0.0, value) : 0.0;
    maximum_ = settings.snapToPixels ? std::ceil(value - 1e-9) : value;
}

double ScrollAxis::clamp(double position) const { return std::clamp(position, 0.0, maximum_); }

// The position is not clamped here, so callers pass one in range. A non-finite value still ends
// the motion but leaves the position as it was.
void ScrollAxis::setPosition(double position) {
    motion_ = Motion::None;
    glide_.reset();
    if (std::isfinite(position)) position_ = snap(position);
}

void ScrollAxis::beginDrag() {
    motion_ = Motion::None;
    glide_.reset();
    // dragStart_ is kept in the raw coordinate that dragBy feeds to resist(), hence the conversion
    // back from the resisted position shown.
    dragStart_ = settings.elasticEdges ? edge().unresist(position_) : clamp(position_);
}

void ScrollAxis::dragBy(double offset) {
    // The offset is the total since beginDrag, not a step, so rounding by snap() does not add up
    // over many moves.
    const double raw = dragStart_ + offset;
    position_ = snap(settings.elasticEdges ? edge().resist(raw) : clamp(raw));
}

void ScrollAxis::release(double velocity) {
    if (!std::isfinite(velocity)) velocity = 0;
    // Paging comes first, even from beyond an edge: the clamped position picks the page and the
    // ease brings the content back. Only without pages does a position beyond an edge spring back,
    // whatever the velocity.
    if (settings.snapToPages && settings.pageSize > 0) {
        const PageSnap pages(settings.pageSize, maximum_);
        const int page = pages.targetPage(clamp(position_), velocity);
        startEase(snap(pages.positionOf(page)), settings.pageThrowDuration);
        return;
    }
    if (isBeyondEdge()) {
        startSpringBack();
        return;
    }
    ThrowSimulation glide(position_, velocity, settings.decelerationRate);
    const double freeTarget = glide.target();
    // With a maximum of 500, a free target of 650 is cut short at an edge, while one of 420 is
    // only rounded to a pixel if asked for.
    if (clamp(freeTarget) != freeTarget) {
        // It runs into an edge: it keeps its speed up to a little beyond it (or up to it without
        // elastic edges), then springs back.
        const double stop = settings.elasticEdges ? edge().throwOvershoot(freeTarget) : clamp(freeTarget);
        glide.stopAt(snap(stop));
    } else {
        glide.retarget(snap(freeTarget));
    }
    if (glide.duration() <= 0) {
        position_ = snap(position_);
        finishMotion();
        return;
    }
    glide_ = glide;
    motion_ = Motion::Glide;
    elapsed_ = 0;
}

void ScrollAxis::animateTo(double target, double duration) {
    if (!std::isfinite(target)) return;
    if (!(duration > 0)) {
        setPosition(target);
        return;
    }
    startEase(snap(target), duration);
}

void ScrollAxis::startEase(double target, double duration) {
    glide_.reset();
    if (target == position_ || !(duration > 0)) {
        position_ = target;
        motion_ = Motion::None;
        return;
    }
    motion_ = Motion::Ease;
    from_ = position_;
    to_ = target;
    duration_ = duration;
    elapsed_ = 0;
}

void ScrollAxis::startSpringBack() {
    glide_.reset();
    motion_ = Motion::SpringBack;
    from_ = position_;
    to_ = snap(clamp(position_));
    elapsed_ = 0;
}

double ScrollAxis::restPosition() const {
    switch (motion_) {
        case Motion::None: return position_;
        case Motion::Glide: {
            // An elastic glide that stops past the edge will spring back, so the edge is its real
            // resting place.
            const double target = glide_->target();
            return settings.elasticEdges && clamp(target) != target ? snap(clamp(target)) : target;
        }
        case Motion::Ease: return to_;
        case Motion::SpringBack: return to_;
    }
    return position_;
}

void ScrollAxis::advance(double seconds) {
    if (motion_ == Motion::None || !(seconds > 0)) return;
    elapsed_ += seconds;
    switch (motion_) {
        case Motion::None: break;
        case Motion::Glide:
            if (glide_->isFinished(elapsed_)) {
                // The target has to be read before finishMotion, which resets glide_.
                position_ = glide_->target();
                finishMotion();
            } else {
                position_ = snap(glide_->positionAt(elapsed_));
            }
            break;
        case Motion::Ease:
            if (elapsed_ >= duration_) {
                position_ = to_;
                finishMotion();
            } else {
                position_ = snap(from_ + (to_ - from_) * Transitions::easeOut(elapsed_ / duration_));
            }
            break;
        case Motion::SpringBack: {
            const ElasticEdge e = edge();
            // to_ was clamped when the spring back began, so it ends here without finishMotion.
            if (e.springBackFinished(elapsed_)) {
                position_ = to_;
                motion_ = Motion::None;
            } else {
                position_ = snap(e.springBack(from_, elapsed_));
            }
            break;
        }
    }
}

void ScrollAxis::finishMotion() {
    glide_.reset();
    motion_ = Motion::None;
    // Also catches an ease whose target lies out of range, for instance because the maximum shrank
    // on the way.
    if (isBeyondEdge() && settings.elasticEdges) startSpringBack();
    else position_ = snap(clamp(position_));
}

void ScrollAxis::stop() {
    motion_ = Motion::None;
    glide_.reset();
    position_ = snap(clamp(position_));
}

}  // namespace halvane::runtime
