#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace halvane::runtime {

class DisplayObject;
class Stage;

// The objects of one stage that asked for validation (DisplayObject::requestValidation), and the
// pass that validates them before drawing: parents before children (by depth on the stage), each
// once however often it asked.
//
// An object that asks while the pass runs is validated in the same frame: in this sweep when it
// lies deeper than the object being validated (a parent laying out its children), otherwise in
// another sweep. After MAX_PASSES sweeps whatever still asks waits for the next frame, and the
// log names it once: a layout that keeps invalidating itself costs frames, never a hang.
//
// Objects that left the stage, are hidden or lie under a hidden ancestor are skipped and keep
// asking: they are queued again when they arrive on a stage or something above them is shown, so
// what is out of sight costs nothing frame by frame.
class ValidationQueue {
public:
    static constexpr int MAX_PASSES = 8;

    explicit ValidationQueue(Stage& stage) : stage_(stage) {}
    ~ValidationQueue();
    ValidationQueue(const ValidationQueue&) = delete;
    ValidationQueue& operator=(const ValidationQueue&) = delete;

    // Queues the object once; a repeated call before its validation does nothing.
    void add(DisplayObject& object);
    // Runs the sweeps; does nothing when called from inside one.
    void validate();

    // Whether objects wait for the next validation.
    bool hasWork() const { return !pending_.empty(); }
    std::size_t size() const { return pending_.size(); }
    // How many validations the last call of validate() ran.
    std::size_t validatedCount() const { return validatedCount_; }

private:
    struct Entry {
        std::weak_ptr<DisplayObject> object;
        int depth = 0;
    };

    void runPass();
    void validateEntry(const Entry& entry);
    void reportLoop();
    // Puts back what an exception left of the current sweep.
    void restoreUnfinished();

    Stage& stage_;
    std::vector<Entry> pending_;
    std::vector<Entry> current_;
    std::size_t next_ = 0;
    int currentDepth_ = -1;
    bool validating_ = false;
    std::size_t validatedCount_ = 0;
};

}  // namespace halvane::runtime
