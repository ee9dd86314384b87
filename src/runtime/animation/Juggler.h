#pragma once

#include "runtime/animation/Animatable.h"
#include "runtime/animation/DelayedCall.h"
#include "runtime/animation/Transitions.h"
#include "runtime/animation/Tween.h"

#include <functional>
#include <memory>
#include <vector>

namespace halvane::runtime {

// Advances a set of animatable objects (tweens, delayed calls, other jugglers) by the frame's
// time. Objects that finish are dropped, and a finished tween's chained tween takes its place.
//
// Objects may be added and removed from inside their own callbacks: a removed object is not
// advanced again, not even later in the same frame; an added object starts with the next
// advanceTime. An exception thrown by a callback leaves advanceTime with the juggler consistent;
// the objects after the failing one simply wait for the next frame.
class Juggler : public Animatable {
public:
    Juggler() = default;
    Juggler(const Juggler&) = delete;
    Juggler& operator=(const Juggler&) = delete;

    // Adding an object already held, or null, does nothing.
    void add(std::shared_ptr<Animatable> object);
    void remove(const Animatable* object);
    void remove(const std::shared_ptr<Animatable>& object) { remove(object.get()); }
    bool contains(const Animatable* object) const;
    bool contains(const std::shared_ptr<Animatable>& object) const { return contains(object.get()); }

    // Tweens by target: the pointer a tween was made with (see tweenTargetId).
    void removeTweens(const void* targetId);
    bool containsTweens(const void* targetId) const;
    template <class T>
    void removeTweens(const T* target) { removeTweens(tweenTargetId(target)); }
    template <class T>
    bool containsTweens(const T* target) const { return containsTweens(tweenTargetId(target)); }
    template <class T>
    void removeTweens(const std::shared_ptr<T>& target) { removeTweens(target.get()); }
    template <class T>
    bool containsTweens(const std::shared_ptr<T>& target) const { return containsTweens(target.get()); }

    // Calls `call` once after `delay` seconds. Remove the returned object to cancel it.
    std::shared_ptr<DelayedCall> delayCall(std::function<void()> call, double delay);

    // Makes a tween on `target`, adds it and returns it to be configured (it starts with the next
    // advanceTime): juggler.tween(sprite, 1.0, Transitions::easeInOut)->animate(...).
    template <class T>
    std::shared_ptr<Tween> tween(std::weak_ptr<T> target, double duration,
                                 Transition transition = Transitions::linear) {
        auto made = std::make_shared<Tween>(std::move(target), duration, transition);
        add(made);
        return made;
    }
    template <class T>
    std::shared_ptr<Tween> tween(const std::shared_ptr<T>& target, double duration,
                                 Transition transition = Transitions::linear) {
        return tween(std::weak_ptr<T>(target), duration, transition);
    }

    std::shared_ptr<Tween> tween(const void* targetId, std::function<bool()> isAlive, double duration,
                                 Transition transition = Transitions::linear) {
        auto made = std::make_shared<Tween>(targetId, std::move(isAlive), duration, transition);
        add(made);
        return made;
    }

    // Drops every object.
    void purge();

    // Objects held and not removed.
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Seconds advanced so far.
    double elapsedTime() const { return elapsedTime_; }

    // Negative and non-finite times are ignored.
    void advanceTime(double seconds) override;

private:
    struct Entry {
        std::shared_ptr<Animatable> object;
        bool removed = false;
    };

    void markRemoved(Entry& entry);
    void compactIfIdle();

    // Entries are only marked while a walk runs and erased once none does, so objects stay alive
    // while their own advanceTime runs even if they remove themselves.
    std::vector<Entry> entries_;
    int walkDepth_ = 0;
    bool needsCompaction_ = false;
    double elapsedTime_ = 0;
};

}  // namespace halvane::runtime
