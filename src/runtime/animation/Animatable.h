#pragma once

#include <memory>

namespace halvane::runtime {

// Anything a Juggler advances once per frame. Times are in seconds.
class Animatable {
public:
    virtual ~Animatable() = default;

    virtual void advanceTime(double seconds) = 0;

    // True once the object has nothing left to do; its juggler then drops it.
    virtual bool isFinished() const { return false; }

    // What the juggler runs in this object's place once it has finished (a chained tween).
    virtual std::shared_ptr<Animatable> successor() const { return nullptr; }
};

}  // namespace halvane::runtime
