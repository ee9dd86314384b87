#pragma once

#include "runtime/animation/Animatable.h"
#include "runtime/animation/Transitions.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace halvane::runtime {

// The identity removeTweens() matches on. Polymorphic objects are identified by their most
// derived address, so a tween made through a base pointer is found through a derived one.
template <class T>
const void* tweenTargetId(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) {
        return object ? dynamic_cast<const void*>(object) : nullptr;
    } else {
        return object;
    }
}

// Animates numeric properties of one target through getters and setters, over a duration in
// seconds, after an optional delay, with an easing curve, optional reversing and repeats.
//
// The tween never owns its target. It is tied to it by a liveness test: once the target has
// expired (weak_ptr) or is disposed (a target type with isDisposed()), the tween stops without
// calling its setters or callbacks again, and its juggler drops it. Setters may therefore capture
// a raw pointer to the target.
//
// Time that overshoots the end of a cycle carries into the repeat delay and the next cycle, so
// the result does not depend on how a span of time is cut into frames.
class Tween : public Animatable {
public:
    using Callback = std::function<void()>;
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    template <class T>
    Tween(std::weak_ptr<T> target, double duration, Transition transition = Transitions::linear)
        : Tween(tweenTargetId(target.lock().get()), livenessOf(target), duration, transition) {}
    template <class T>
    Tween(const std::shared_ptr<T>& target, double duration, Transition transition = Transitions::linear)
        : Tween(std::weak_ptr<T>(target), duration, transition) {}
    // A target known by its address, alive while isAlive() says so (an empty test: always alive).
    Tween(const void* targetId, std::function<bool()> isAlive, double duration,
          Transition transition = Transitions::linear);
    template <class T>
        requires(!std::is_void_v<T>)
    Tween(const T* target, std::function<bool()> isAlive, double duration,
          Transition transition = Transitions::linear)
        : Tween(tweenTargetId(target), std::move(isAlive), duration, transition) {}

    // Rewinds to the start with a new duration and curve and forgets the properties, callbacks,
    // delay, repeat settings and chained tween. The target stays.
    void reset(double duration, Transition transition = Transitions::linear);

    // Animates a property from its value when the tween starts (read after the delay) to endValue.
    Tween& animate(Getter getter, Setter setter, double endValue);
    // Animates a property between two given values.
    Tween& animateFromTo(Setter setter, double startValue, double endValue);

    Tween& setTransition(Transition transition);
    Tween& setDelay(double seconds);
    // How often the tween plays: 1 (the default) once, 0 for ever.
    Tween& setRepeatCount(int count);
    Tween& setRepeatDelay(double seconds);
    // Every second cycle plays backwards (0 → 1 → 0 ...).
    Tween& setReverse(bool reverse);
    Tween& onStart(Callback callback);
    Tween& onUpdate(Callback callback);
    Tween& onRepeat(Callback callback);
    Tween& onComplete(Callback callback);
    // Started by the juggler when this tween completes (not when its target dies).
    Tween& setNextTween(std::shared_ptr<Tween> next);

    const void* target() const { return targetId_; }
    bool isTargetAlive() const { return !isAlive_ || isAlive_(); }
    double duration() const { return duration_; }
    double delay() const { return delay_; }
    int repeatCount() const { return repeatCount_; }
    double repeatDelay() const { return repeatDelay_; }
    bool reverse() const { return reverse_; }
    Transition transition() const { return transition_; }
    const std::shared_ptr<Tween>& nextTween() const { return next_; }
    // Seconds into the current cycle; negative while a delay runs.
    double currentTime() const { return currentTime_; }
    // Cycles begun so far, the first counting 0; -1 before the tween starts.
    int currentCycle() const { return cycle_; }
    // Eased progress of the values shown: 0 at the start values, 1 at the end values.
    double progress() const { return progress_; }
    // True once the last cycle has ended.
    bool isComplete() const { return complete_; }
    // True once the tween stopped because its target is gone.
    bool isStopped() const { return stopped_; }

    void advanceTime(double seconds) override;
    bool isFinished() const override { return complete_ || stopped_; }
    std::shared_ptr<Animatable> successor() const override;

private:
    struct Property {
        Getter getter;
        Setter setter;
        double start = 0;
        double end = 0;
        bool hasStart = false;
    };

    template <class T>
    static std::function<bool()> livenessOf(const std::weak_ptr<T>& target) {
        if constexpr (requires(T& t) { { t.isDisposed() } -> std::convertible_to<bool>; }) {
            return [target] {
                auto locked = target.lock();
                return locked && !locked->isDisposed();
            };
        } else {
            return [target] { return !target.expired(); };
        }
    }

    void apply(double ratio);
    void endCycle();

    const void* targetId_;
    std::function<bool()> isAlive_;
    std::vector<Property> properties_;
    Transition transition_ = Transitions::linear;
    double duration_ = 0;
    double delay_ = 0;
    double repeatDelay_ = 0;
    int repeatCount_ = 1;
    bool reverse_ = false;
    Callback onStart_, onUpdate_, onRepeat_, onComplete_;
    std::shared_ptr<Tween> next_;

    double currentTime_ = 0;
    int cycle_ = -1;
    int cyclesDone_ = 0;
    double progress_ = 0;
    bool complete_ = false;
    bool stopped_ = false;
};

}  // namespace halvane::runtime
