/*
 * Checks when and in what order objects that ask for validation get it. Probes write their names
 * into their scene's trace as they are validated, and frame() renders once and returns that trace,
 * so a test reads as a list of names per frame. A request stays with its object until it is
 * served: through waiting off the stage, a move to another stage or a failure elsewhere. Requests
 * made during validation are served in the same frame, up to a limit on passes.
 */
#include "runtime/display/ValidationQueue.h"

#include "runtime/core/Log.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"

#include "support/RecordingRenderSupport.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane::runtime;

namespace {

using Trace = std::vector<std::string>;

// Writes its name into the trace on each validation, then runs an optional step.
class Probe : public DisplayObjectContainer {
public:
    // The trace is held by reference and must outlive each validation of the probe.
    Probe(std::string name, Trace& trace) : trace_(trace) { setName(std::move(name)); }

    int validations = 0;
    std::function<void(Probe&)> onValidate;

    void validateForRender() override {
        // Counted before the step runs, so a step can ask which round it is in, and one that
        // throws is counted too.
        ++validations;
        trace_.push_back(name());
        if (onValidate) onValidate(*this);
    }
    // A fixed name, which the test of the logged warning searches for.
    std::string className() const override { return "Probe"; }

private:
    Trace& trace_;
};

struct Scene {
    std::shared_ptr<Stage> stage = halvane::test::makeStage(100, 100);
    halvane::test::RecordingRenderSupport support;
    Trace trace;

    // Without a parent the probe is left outside the tree. Whatever stage it later moves to, it
    // goes on writing to this scene's trace.
    std::shared_ptr<Probe> probe(const std::string& name, DisplayObjectContainer* parent = nullptr) {
        auto made = std::make_shared<Probe>(name, trace);
        if (parent) parent->addChild(made);
        return made;
    }
    // One frame's validation and drawing; returns what was validated.
    Trace frame() {
        // Cleared first, so the result holds this frame's validations alone; it is returned as a
        // copy and survives the next call.
        trace.clear();
        support.nextFrame();
        stage->render(support);
        return trace;
    }
};

// Collects the log's warnings while alive.
struct Warnings {
    // Lines are copied into strings, since a string_view does not own the text it shows.
    std::vector<std::string> lines;
    Warnings() {
        // The sink is shared by the whole program and takes a plain function, so the object is
        // passed along as the context pointer.
        log::setSink(
            [](log::Level level, std::string_view text, void* context) {
                if (level == log::Level::Warning) static_cast<Warnings*>(context)->lines.emplace_back(text);
            },
            this);
    }
    // The sink must be taken out here, or later log lines would be written through a dangling
    // pointer. It is cleared, not set back to an earlier one, so use one collector at a time.
    ~Warnings() { log::setSink(nullptr, nullptr); }
};

}  // namespace

// Shallower objects come first, so a child is laid out after its parent has settled. "side" and
// "top" are equally deep and keep the order in which they asked. "bottom" asks twice and is
// validated once.
TEST(ValidationQueueTest, ParentsAreValidatedBeforeChildrenWhateverOrderTheyAsked) {
    Scene scene;
    auto top = scene.probe("top", scene.stage.get());
    auto middle = scene.probe("middle", top.get());
    auto bottom = scene.probe("bottom", middle.get());
    auto side = scene.probe("side", scene.stage.get());
    for (auto* asking : {bottom.get(), side.get(), middle.get(), top.get(), bottom.get()}) asking->requestValidation();

    EXPECT_EQ(scene.frame(), (Trace{"side", "top", "middle", "bottom"}));
    EXPECT_FALSE(bottom->isValidationRequested());
}

TEST(ValidationQueueTest, RequestsMadeDuringValidationAreHonouredInTheSameFrame) {
    Scene scene;
    auto parent = scene.probe("parent", scene.stage.get());
    auto child = scene.probe("child", parent.get());
    auto other = scene.probe("other", scene.stage.get());
    // The parent's layout asks for its child's; the child's, once, for its parent's and for an
    // object outside the branch that was already validated in this frame.
    parent->onValidate = [&](Probe&) { child->requestValidation(); };
    child->onValidate = [&](Probe& self) {
        // Ends the exchange after one round; otherwise parent and child would go on asking each
        // other up to the pass limit.
        if (self.validations > 1) return;
        parent->requestValidation();
        other->requestValidation();
    };
    parent->requestValidation();
    other->requestValidation();

    // The first sweep runs parent, other, child. The child's requests point back up the tree, so
    // they need a second sweep, in which the parent asks for its child once more.
    EXPECT_EQ(scene.frame(), (Trace{"parent", "other", "child", "parent", "other", "child"}));
    EXPECT_FALSE(scene.stage->validationQueue().hasWork());
    EXPECT_EQ(scene.frame(), Trace{});
}

// The chain is three times as long as the pass limit. If each level cost a pass it would be cut
// off with a warning; a request for something deeper has to join the sweep under way.
TEST(ValidationQueueTest, LayoutsHandedDownABranchTakeOneSweepHoweverDeep) {
    Warnings warnings;
    Scene scene;
    std::vector<std::shared_ptr<Probe>> chain;
    DisplayObjectContainer* parent = scene.stage.get();
    for (int i = 0; i < 3 * ValidationQueue::MAX_PASSES; ++i) {
        chain.push_back(scene.probe("level" + std::to_string(i), parent));
        parent = chain.back().get();
    }
    // Stops one short of the end, as the last object has nobody below to ask for.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->onValidate = [below = chain[i + 1].get()](Probe&) { below->requestValidation(); };
    }
    chain.front()->requestValidation();

    EXPECT_EQ(scene.frame().size(), chain.size());
    EXPECT_TRUE(warnings.lines.empty());
    EXPECT_FALSE(scene.stage->validationQueue().hasWork());
}

// The limit keeps one restless object from hanging the frame, and its calm child is still served,
// once. The warning is not repeated in the next frame, though the object uses up all its passes
// again.
TEST(ValidationQueueTest, ObjectThatKeepsAskingIsCutOffLoggedOnceAndValidatedAgainNextFrame) {
    Warnings warnings;
    Scene scene;
    auto looping = scene.probe("looping", scene.stage.get());
    auto calm = scene.probe("calm", looping.get());
    // A request made inside an object's own validation counts as a new one and is not wiped when
    // that validation returns.
    looping->onValidate = [](Probe& self) { self.requestValidation(); };
    looping->requestValidation();
    calm->requestValidation();

    scene.frame();
    EXPECT_EQ(looping->validations, ValidationQueue::MAX_PASSES);
    EXPECT_EQ(calm->validations, 1);
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("Probe"), std::string::npos) << warnings.lines[0];
    // Still asking: not dropped, and what waits is work for the loop.
    EXPECT_TRUE(looping->isValidationRequested());
    EXPECT_TRUE(scene.stage->validationQueue().hasWork());

    scene.frame();
    EXPECT_EQ(looping->validations, 2 * ValidationQueue::MAX_PASSES);
    EXPECT_EQ(warnings.lines.size(), 1u);

    // Once it stops asking, the request left over from the last frame is served a single time and
    // the queue runs empty.
    looping->onValidate = nullptr;
    scene.frame();
    EXPECT_EQ(looping->validations, 2 * ValidationQueue::MAX_PASSES + 1);
    EXPECT_FALSE(scene.stage->validationQueue().hasWork());
}

// Each case asks for validation where the stage cannot reach the object, then brings it back.
TEST(ValidationQueueTest, ObjectsOffTheStageOrHiddenWaitUntilTheyAreShownOnIt) {
    // A null takeAway marks the case where the object is removed after asking instead of before.
    struct Case {
        const char* name;
        std::function<void(Scene&, Probe& asking, DisplayObjectContainer& holder)> takeAway, bringBack;
    };
    const std::vector<Case> cases = {
        {"never on the stage", [](Scene&, Probe&, DisplayObjectContainer& holder) { holder.removeFromParent(); },
         [](Scene& s, Probe&, DisplayObjectContainer& holder) { s.stage->addChild(holder.shared_from_this()); }},
        {"taken off after asking", nullptr,
         [](Scene& s, Probe& asking, DisplayObjectContainer&) { s.stage->addChild(asking.shared_from_this()); }},
        {"hidden", [](Scene&, Probe& asking, DisplayObjectContainer&) { asking.setVisible(false); },
         [](Scene&, Probe& asking, DisplayObjectContainer&) { asking.setVisible(true); }},
        {"under a hidden parent", [](Scene&, Probe&, DisplayObjectContainer& holder) { holder.setVisible(false); },
         [](Scene&, Probe&, DisplayObjectContainer& holder) { holder.setVisible(true); }},
    };
    for (const Case& c : cases) {
        Scene scene;
        auto holder = scene.stage->addChild(std::make_shared<DisplayObjectContainer>());
        auto asking = scene.probe("asking", holder.get());
        if (c.takeAway) c.takeAway(scene, *asking, *holder);
        asking->requestValidation();
        // Comes after the request on purpose: here the object was already queued when it left the
        // stage.
        if (!c.takeAway) asking->removeFromParent();

        // Two frames, to show that the request outlasts more than one sweep that cannot reach the
        // object.
        EXPECT_EQ(scene.frame(), Trace{}) << c.name;
        EXPECT_EQ(scene.frame(), Trace{}) << c.name;
        // The object still waits, but a request that cannot be served must not keep the loop busy.
        EXPECT_FALSE(scene.stage->validationQueue().hasWork()) << c.name;
        EXPECT_TRUE(asking->isValidationRequested()) << c.name;
        // Coming back is enough: nothing asks again, and the old request is served in the next
        // frame, once.
        c.bringBack(scene, *asking, *holder);
        EXPECT_EQ(scene.frame(), Trace{"asking"}) << c.name;
        EXPECT_EQ(scene.frame(), Trace{}) << c.name;
    }
}

TEST(ValidationQueueTest, FrameWithoutRequestsValidatesNothing) {
    Scene scene;
    std::vector<std::shared_ptr<Probe>> probes;
    DisplayObjectContainer* parent = scene.stage.get();
    for (int i = 0; i < 30; ++i) {
        probes.push_back(scene.probe("p" + std::to_string(i), parent));
        // Every third probe becomes the parent of the next three, which makes ten levels of three.
        if (i % 3 == 2) parent = probes.back().get();
        probes.back()->requestValidation();
    }
    EXPECT_EQ(scene.frame().size(), probes.size());
    EXPECT_EQ(scene.stage->validationQueue().validatedCount(), probes.size());

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.frame(), Trace{});
        // The count covers the latest frame and does not add up over time.
        EXPECT_EQ(scene.stage->validationQueue().validatedCount(), 0u);
    }
    // This probe is the parent of p18 to p20, and none of them is validated with it: a request
    // does not spread to the children.
    probes[17]->requestValidation();
    EXPECT_EQ(scene.frame(), Trace{"p17"});
}

// Both probes write to the first scene's trace, so the counters are checked instead of what
// frame() returns. The old stage must not serve a request whose object has moved on.
TEST(ValidationQueueTest, ObjectMovedToAnotherStageIsValidatedThereAlsoAfterItsFirstStageIsGone) {
    Scene first, second;
    auto moving = first.probe("moving", first.stage.get());
    moving->requestValidation();
    second.stage->addChild(moving);
    first.frame();
    EXPECT_EQ(moving->validations, 0);
    second.frame();
    EXPECT_EQ(moving->validations, 1);

    auto wandering = first.probe("wandering", second.stage.get());
    wandering->requestValidation();
    wandering->removeFromParent();
    // The stage on which the request was made goes away while the object is in no tree. The
    // request has to live on with the object for the third stage to find it.
    second.stage.reset();
    Scene third;
    third.stage->addChild(wandering);
    third.frame();
    EXPECT_EQ(wandering->validations, 1);
}

// The exception passes through validate() to the caller. "failing" is shallower and runs first, so
// "below" is not reached and keeps its request. The second call serves it, while "failing" is not
// tried again: its request was used up by the attempt that threw.
TEST(ValidationQueueTest, ValidationThatThrowsLeavesTheRestForTheNextFrame) {
    Scene scene;
    auto failing = scene.probe("failing", scene.stage.get());
    auto below = scene.probe("below", failing.get());
    failing->onValidate = [](Probe&) { throw std::runtime_error("broken layout"); };
    failing->requestValidation();
    below->requestValidation();

    EXPECT_THROW(scene.stage->validate(), std::runtime_error);
    EXPECT_TRUE(below->isValidationRequested());
    EXPECT_EQ(below->validations, 0);
    scene.stage->validate();
    EXPECT_EQ(below->validations, 1);
    EXPECT_EQ(failing->validations, 1);
}
