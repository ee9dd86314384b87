#pragma once

#include "runtime/core/Geometry.h"

#include <memory>
#include <vector>

namespace halvane::runtime {

class DisplayObject;
class EventDispatcher;

enum class TouchPhase { Began, Moved, Stationary, Ended, Hover };

const char* toString(TouchPhase phase);

// One finger (or the mouse, id 0) as the touch processor last saw it. The target and its bubble
// chain are fixed when the touch begins (or, for the mouse without a button, on each hover).
class Touch {
public:
    explicit Touch(int id) : id_(id) {}

    int id() const { return id_; }
    TouchPhase phase() const { return phase_; }
    double globalX() const { return globalX_; }
    double globalY() const { return globalY_; }
    double previousGlobalX() const { return previousGlobalX_; }
    double previousGlobalY() const { return previousGlobalY_; }
    // 1 for a single tap, 2 for a double tap near the previous one, ...
    int tapCount() const { return tapCount_; }
    // Seconds, on the time given to TouchProcessor::advanceTime.
    double timestamp() const { return timestamp_; }
    // Null when there is none or it has been destroyed.
    DisplayObject* target() const;
    // Ended by TouchProcessor::cancelTouches rather than lifted.
    bool cancelled() const { return cancelled_; }

    Point getLocation(const DisplayObject& space) const;
    Point getPreviousLocation(const DisplayObject& space) const;
    Point getMovement(const DisplayObject& space) const;
    // The target is the object or one of its descendants (by the chain fixed at the start).
    bool isTouching(const DisplayObject* object) const;

private:
    friend class TouchProcessor;

    void setPosition(double x, double y);
    void setTarget(DisplayObject* target);
    // The live part of the chain; the shared pointers keep it alive while an event goes through it.
    std::vector<std::shared_ptr<DisplayObject>> lockBubbleChain() const;

    int id_;
    TouchPhase phase_ = TouchPhase::Hover;
    double globalX_ = 0, globalY_ = 0;
    double previousGlobalX_ = 0, previousGlobalY_ = 0;
    bool positioned_ = false;
    int tapCount_ = 0;
    double timestamp_ = 0;
    bool cancelled_ = false;
    std::weak_ptr<DisplayObject> target_;
    // Target first, then its ancestors as they were when the target was set. Raw pointers serve
    // only as identities; the weak pointers are what is dereferenced.
    std::vector<const DisplayObject*> chainIds_;
    std::vector<std::weak_ptr<DisplayObject>> chain_;
};

}  // namespace halvane::runtime
