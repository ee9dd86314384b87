/*
 * Runs the per-frame walk over a list of shared entries and keeps that list valid while callbacks
 * change it. Each removal only flags its entry through markRemoved; compactIfIdle later erases the
 * flagged ones, but not while walkDepth_ is above zero. advanceTime raises that depth, so the
 * outermost walk sweeps up as it leaves, even by exception.
 */
#include "runtime/animation/Juggler.h"

#include <algorithm>
#include <cmath>

namespace halvane::runtime {

void Juggler::add(std::shared_ptr<Animatable> object) {
    // Holding itself would make advanceTime recurse without end. contains skips flagged entries,
    // so an object removed during a walk can be added again at once, as a second entry.
    if (!object || object.get() == this || contains(object.get())) return;
    entries_.push_back({std::move(object), false});
}

void Juggler::remove(const Animatable* object) {
    if (!object) return;
    for (auto& entry : entries_) {
        if (!entry.removed && entry.object.get() == object) markRemoved(entry);
    }
    compactIfIdle();
}

bool Juggler::contains(const Animatable* object) const {
    return object && std::any_of(entries_.begin(), entries_.end(), [object](const Entry& entry) {
               return !entry.removed && entry.object.get() == object;
           });
}

void Juggler::removeTweens(const void* targetId) {
    if (!targetId) return;
    for (auto& entry : entries_) {
        if (entry.removed) continue;
        // Matches tweens held directly; tweens inside a nested juggler are not searched.
        auto* tween = dynamic_cast<const Tween*>(entry.object.get());
        if (tween && tween->target() == targetId) markRemoved(entry);
    }
    compactIfIdle();
}

bool Juggler::containsTweens(const void* targetId) const {
    if (!targetId) return false;
    return std::any_of(entries_.begin(), entries_.end(), [targetId](const Entry& entry) {
        if (entry.removed) return false;
        auto* tween = dynamic_cast<const Tween*>(entry.object.get());
        return tween && tween->target() == targetId;
    });
}

std::shared_ptr<DelayedCall> Juggler::delayCall(std::function<void()> call, double delay) {
    auto delayed = std::make_shared<DelayedCall>(std::move(call), delay);
    add(delayed);
    return delayed;
}

void Juggler::purge() {
    for (auto& entry : entries_) {
        if (!entry.removed) markRemoved(entry);
    }
    compactIfIdle();
}

std::size_t Juggler::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.removed; }));
}

void Juggler::advanceTime(double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) return;
    elapsedTime_ += seconds;
    ++walkDepth_;
    struct Leave {
        Juggler* self;
        ~Leave() {
            --self->walkDepth_;
            self->compactIfIdle();
        }
    } leave{this};

    // Objects added while the walk runs lie past `count` and wait for the next frame.
    const std::size_t count = entries_.size();
    // With A, B and C held, count is 3: if A's callback removes B and adds D, B is skipped, C is
    // advanced and D at index 3 waits.
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].removed) continue;
        Animatable* object = entries_[i].object.get();
        object->advanceTime(seconds);
        // The vector may have grown meanwhile; index into it again.
        if (!entries_[i].removed && object->isFinished()) {
            // The successor lands past count, so it gets none of this frame's leftover time.
            auto next = object->successor();
            markRemoved(entries_[i]);
            add(std::move(next));
        }
    }
}

void Juggler::markRemoved(Entry& entry) {
    entry.removed = true;
    needsCompaction_ = true;
}

void Juggler::compactIfIdle() {
    if (walkDepth_ > 0 || !needsCompaction_) return;
    // Reset before any object is destroyed, so a destructor that removes further objects sets it
    // again and gets its own sweep.
    needsCompaction_ = false;
    // Objects are destroyed only after they are out of the list: a destructor may call back here.
    std::vector<std::shared_ptr<Animatable>> dropped;
    std::erase_if(entries_, [&dropped](Entry& entry) {
        if (entry.removed) dropped.push_back(std::move(entry.object));
        return entry.removed;
    });
}

}  // namespace halvane::runtime
