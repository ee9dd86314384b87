#include "runtime/display/TouchProcessor.h"

#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

#include <algorithm>

namespace halvane::runtime {

TouchProcessor::TouchProcessor(Stage& stage) : stage_(stage) {}

TouchProcessor::~TouchProcessor() = default;

void TouchProcessor::enqueue(int touchId, TouchPhase phase, double globalX, double globalY,
                             std::optional<double> eventTime) {
    queue_.push_back({touchId, phase, globalX, globalY, eventTime});
}

void TouchProcessor::advanceTime(double now) {
    now_ = now;
    std::erase_if(lastTaps_, [now](const Tap& tap) { return now - tap.timestamp > MULTITAP_TIME; });

    std::vector<std::shared_ptr<Touch>> updated;
    while (!queue_.empty()) {
        for (auto& touch : current_) {
            if (touch->phase_ == TouchPhase::Began || touch->phase_ == TouchPhase::Moved)
                touch->phase_ = TouchPhase::Stationary;
        }
        // Each touch changes at most once per event, so listeners see every phase.
        updated.clear();
        auto seen = [&](int id) {
            return std::any_of(updated.begin(), updated.end(), [id](auto& t) { return t->id() == id; });
        };
        while (!queue_.empty() && !seen(queue_.front().id)) {
            Queued queued = queue_.front();
            queue_.pop_front();
            if (auto touch = createOrUpdateTouch(queued)) updated.push_back(std::move(touch));
        }
        if (!updated.empty()) processTouches(updated);
        dropEndedClaims();
        std::erase_if(current_, [](auto& t) { return t->phase_ == TouchPhase::Ended; });
    }
}

void TouchProcessor::cancelTouches() {
    queue_.clear();
    std::vector<std::shared_ptr<Touch>> ended;
    for (auto& touch : current_) {
        if (touch->phase_ == TouchPhase::Hover || touch->phase_ == TouchPhase::Ended) continue;
        touch->phase_ = TouchPhase::Ended;
        touch->cancelled_ = true;
        touch->timestamp_ = now_;
        ended.push_back(touch);
    }
    if (!ended.empty()) processTouches(ended);
    current_.clear();
    claims_.clear();
}

bool TouchProcessor::claimTouch(int touchId, DisplayObject& claimant) {
    auto touch = findTouch(touchId);
    if (!touch || touch->phase_ == TouchPhase::Hover || touch->phase_ == TouchPhase::Ended) return false;
    if (DisplayObject* holder = touchClaimant(touchId)) return holder == &claimant;
    std::erase_if(claims_, [touchId](const Claim& c) { return c.touchId == touchId; });
    claims_.push_back({touchId, claimant.weak_from_this()});
    return true;
}

DisplayObject* TouchProcessor::touchClaimant(int touchId) const {
    for (auto& claim : claims_) {
        if (claim.touchId == touchId) return claim.claimant.lock().get();
    }
    return nullptr;
}

void TouchProcessor::dropEndedClaims() {
    std::erase_if(claims_, [this](const Claim& claim) {
        auto touch = findTouch(claim.touchId);
        return !touch || touch->phase_ == TouchPhase::Ended;
    });
}

std::shared_ptr<Touch> TouchProcessor::findTouch(int id) const {
    auto it = std::find_if(current_.begin(), current_.end(), [id](auto& t) { return t->id() == id; });
    return it == current_.end() ? nullptr : *it;
}

std::shared_ptr<Touch> TouchProcessor::createOrUpdateTouch(const Queued& queued) {
    auto touch = findTouch(queued.id);
    if (!touch) {
        // A move or an end without a start (e.g. a contact that began outside the window) has no target.
        if (queued.phase != TouchPhase::Began && queued.phase != TouchPhase::Hover) return nullptr;
        touch = std::make_shared<Touch>(queued.id);
        current_.push_back(touch);
    }
    touch->setPosition(queued.x, queued.y);
    touch->phase_ = queued.phase;
    touch->timestamp_ = queued.time.value_or(now_);
    touch->cancelled_ = false;
    if (queued.phase == TouchPhase::Began) updateTapCount(*touch);
    return touch;
}

void TouchProcessor::updateTapCount(Touch& touch) {
    const double maxSquared = MULTITAP_DISTANCE * MULTITAP_DISTANCE;
    auto nearby = std::find_if(lastTaps_.begin(), lastTaps_.end(), [&](const Tap& tap) {
        double dx = tap.x - touch.globalX_, dy = tap.y - touch.globalY_;
        return dx * dx + dy * dy <= maxSquared;
    });
    if (nearby != lastTaps_.end()) {
        touch.tapCount_ = nearby->tapCount + 1;
        lastTaps_.erase(nearby);
    } else {
        touch.tapCount_ = 1;
    }
    lastTaps_.push_back({touch.globalX_, touch.globalY_, touch.timestamp_, touch.tapCount_});
}

void TouchProcessor::processTouches(const std::vector<std::shared_ptr<Touch>>& updated) {
    // A hovering mouse that moved onto another object tells the old one, whose touch list then no
    // longer holds it.
    std::vector<std::vector<std::shared_ptr<DisplayObject>>> leftHoverChains;
    for (auto& touch : updated) {
        const bool retarget = touch->phase_ == TouchPhase::Hover || touch->phase_ == TouchPhase::Began;
        if (!retarget) continue;
        auto oldChain = touch->phase_ == TouchPhase::Hover ? touch->lockBubbleChain()
                                                           : std::vector<std::shared_ptr<DisplayObject>>{};
        touch->setTarget(stage_.hitTest({touch->globalX_, touch->globalY_}));
        if (!oldChain.empty() && oldChain.front().get() != touch->target()) leftHoverChains.push_back(std::move(oldChain));
    }

    std::vector<Touch> snapshot;
    snapshot.reserve(current_.size());
    for (auto& touch : current_) snapshot.push_back(*touch);
    TouchEvent event(std::move(snapshot), now_);
    auto dispatch = [&event](const std::vector<std::shared_ptr<DisplayObject>>& chain) {
        if (chain.empty()) return;
        std::vector<EventDispatcher*> dispatchers;
        dispatchers.reserve(chain.size());
        for (auto& object : chain) dispatchers.push_back(object.get());
        EventDispatcher::dispatchAlong(event, dispatchers, event.visited_);
    };
    for (auto& chain : leftHoverChains) dispatch(chain);
    for (auto& touch : updated) {
        if (touch->target()) dispatch(touch->lockBubbleChain());
    }
}

}  // namespace halvane::runtime
