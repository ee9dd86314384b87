#pragma once

#include <memory>
#include <utility>

namespace halvane::runtime {

// The callback, made to run only while its owner lives: a callback that can outlive its target
// (a tween, a delayed call, a dialog's button) checks the owner's weak reference first. The owner is
// held for the length of the call, so the callback may drop the last other reference to it. An
// owner that can be disposed before it goes (a display object) counts as gone once disposed.
template <class Owner, class Callback>
auto whileAlive(std::weak_ptr<Owner> owner, Callback callback) {
    return [owner = std::move(owner), callback = std::move(callback)](auto&&... arguments) {
        const auto alive = owner.lock();
        if (!alive) return;
        if constexpr (requires { alive->isDisposed(); }) {
            if (alive->isDisposed()) return;
        }
        callback(std::forward<decltype(arguments)>(arguments)...);
    };
}

}  // namespace halvane::runtime
