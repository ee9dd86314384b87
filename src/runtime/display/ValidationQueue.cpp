#include "runtime/display/ValidationQueue.h"

#include "runtime/core/Log.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/Stage.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace halvane::runtime {

namespace {

struct Placement {
    const DisplayObject* top = nullptr;
    int depth = 0;
    // Visible, and so is every ancestor.
    bool shown = true;
};

Placement placementOf(const DisplayObject& object) {
    Placement placement;
    for (const DisplayObject* o = &object; o; o = o->parent()) {
        placement.top = o;
        placement.shown = placement.shown && o->visible();
        ++placement.depth;
    }
    return placement;
}

}  // namespace

ValidationQueue::~ValidationQueue() {
    // An object that outlives its stage must be free to join another stage's queue.
    for (auto* entries : {&pending_, &current_}) {
        for (const Entry& entry : *entries) {
            if (auto object = entry.object.lock(); object && object->validationQueue_ == this)
                object->validationQueue_ = nullptr;
        }
    }
}

void ValidationQueue::add(DisplayObject& object) {
    if (object.validationQueue_ == this) return;
    std::weak_ptr<DisplayObject> weak = object.weak_from_this();
    // Only a root lives outside a shared pointer, and a stage has nothing of its own to lay out.
    if (weak.expired()) return;
    object.validationQueue_ = this;
    Entry entry{std::move(weak), placementOf(object).depth};
    if (validating_ && entry.depth > currentDepth_) {
        // Below the object being laid out: later in this sweep, still after every shallower entry.
        auto at = std::upper_bound(current_.begin() + static_cast<std::ptrdiff_t>(next_), current_.end(), entry.depth,
                                   [](int depth, const Entry& e) { return depth < e.depth; });
        current_.insert(at, std::move(entry));
    } else {
        pending_.push_back(std::move(entry));
    }
}

void ValidationQueue::validate() {
    if (validating_) return;
    validatedCount_ = 0;
    if (pending_.empty()) return;
    validating_ = true;
    struct Reset {
        ValidationQueue& queue;
        ~Reset() {
            queue.restoreUnfinished();
            queue.validating_ = false;
            queue.currentDepth_ = -1;
        }
    } reset{*this};
    int passes = 0;
    do {
        if (passes == MAX_PASSES) {
            reportLoop();
            return;
        }
        ++passes;
        runPass();
    } while (!pending_.empty());
}

void ValidationQueue::runPass() {
    current_ = std::move(pending_);
    pending_.clear();
    std::stable_sort(current_.begin(), current_.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    for (next_ = 0; next_ < current_.size();) {
        Entry entry = std::move(current_[next_++]);
        validateEntry(entry);
    }
    current_.clear();
    next_ = 0;
}

void ValidationQueue::validateEntry(const Entry& entry) {
    std::shared_ptr<DisplayObject> object = entry.object.lock();
    // Gone, or queued again elsewhere since.
    if (!object || object->validationQueue_ != this) return;
    const Placement placement = placementOf(*object);
    object->validationQueue_ = nullptr;
    // Still asking: it is queued again when it arrives on a stage or is shown there.
    if (placement.top != &stage_ || !placement.shown || object->isDisposed()) return;
    object->validationRequested_ = false;
    currentDepth_ = placement.depth;
    ++validatedCount_;
    object->validateForRender();
}

void ValidationQueue::reportLoop() {
    for (const Entry& entry : pending_) {
        auto object = entry.object.lock();
        if (!object || object->validationLoopReported_) continue;
        object->validationLoopReported_ = true;
        log::warning(object->className() + " still asks for validation after " + std::to_string(MAX_PASSES) +
                     " passes in one frame (a layout that invalidates itself?); it waits for the next frame");
    }
}

void ValidationQueue::restoreUnfinished() {
    if (next_ < current_.size()) {
        pending_.insert(pending_.begin(), std::make_move_iterator(current_.begin() + static_cast<std::ptrdiff_t>(next_)),
                        std::make_move_iterator(current_.end()));
    }
    current_.clear();
    next_ = 0;
}

}  // namespace halvane::runtime
