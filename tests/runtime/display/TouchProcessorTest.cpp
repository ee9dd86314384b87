/*
 * Checks the path from raw contacts to touch events. The input driver or a direct enqueue() feeds
 * the stage's processor, which picks a target, groups changes into events and sends them up the
 * target's parents. Each TouchLog notes what one object heard, so the tests compare short lists of
 * phases per object. The target and its chain of parents are fixed when a touch begins, and later
 * changes follow them wherever the contact goes.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

using namespace halvane::runtime;
using halvane::test::InputDriver;

namespace {

// What one object heard: for each event, the phase of the touch on it ("-" when none is on it).
struct TouchLog {
    // Grows in step with the events below: entry n of one list belongs to entry n of the other.
    std::vector<std::string> phases;
    // Copies, so an event can still be examined after its dispatch is over.
    std::vector<TouchEvent> events;
    Subscription subscription;

    void listen(DisplayObject& object) {
        // The listener keeps the addresses of this log and of the object, so a log must stay where
        // it is while it is subscribed.
        subscription = object.addEventListener<TouchEvent>(TouchEvent::TOUCH, [this, &object](TouchEvent& e) {
            // Finds a touch on the object or on something inside it, which is why the panel's log
            // shows the touches of its quads.
            const Touch* touch = e.getTouch(&object);
            phases.push_back(touch ? toString(touch->phase()) : "-");
            events.push_back(e);
        });
    }
};

// 200 × 200 stage; "panel" container at (0, 0) holding "left" (0–100 × 0–100) and "right"
// (100–200 × 0–100).
struct TouchScene {
    // The stage is declared first because the members after it are built on it. Destruction runs
    // the other way round, so the input driver and the logs go before the objects they refer to.
    std::shared_ptr<Stage> stage = halvane::test::makeStage(200, 200);
    std::shared_ptr<DisplayObjectContainer> panel = stage->addChild(std::make_shared<DisplayObjectContainer>());
    std::shared_ptr<Quad> left = panel->addChild(std::make_shared<Quad>(100, 100));
    std::shared_ptr<Quad> right = panel->addChild(std::make_shared<Quad>(100, 100));
    TouchLog onLeft, onRight, onPanel;
    InputDriver input{*stage};

    TouchScene() {
        right->setX(100);
        onLeft.listen(*left);
        onRight.listen(*right);
        onPanel.listen(*panel);
    }
};

using Phases = std::vector<std::string>;

}  // namespace

// A tap is a press and a release, so two events, each heard by the quad and then by the panel
// above it. An ended touch no longer counts as interacting, and the processor forgets it.
TEST(TouchProcessorTest, TapGoesToTheDeepestObjectAndBubbles) {
    TouchScene scene;
    scene.input.tap(50, 50);
    EXPECT_EQ(scene.onLeft.phases, (Phases{"began", "ended"}));
    EXPECT_EQ(scene.onPanel.phases, (Phases{"began", "ended"}));
    EXPECT_TRUE(scene.onRight.phases.empty());
    const TouchEvent& began = scene.onLeft.events.front();
    EXPECT_EQ(began.target(), scene.left.get());
    EXPECT_TRUE(began.bubbles());
    EXPECT_TRUE(began.interactsWith(scene.panel.get()));
    EXPECT_FALSE(scene.onLeft.events.back().interactsWith(scene.left.get()));  // ended
    EXPECT_TRUE(scene.stage->touchProcessor().currentTouches().empty());
}

// The target is looked up once, at the start. "right" hears nothing although the touch passes over
// it and ends there, and leaving the stage does not end the touch.
TEST(TouchProcessorTest, TargetIsCapturedAtBeganWhereverTheTouchMoves) {
    TouchScene scene;
    scene.input.press(50, 50);
    scene.input.moveTo(150, 50);  // over "right"
    scene.input.moveTo(500, 500);  // off the stage
    scene.input.release(150, 50);
    EXPECT_EQ(scene.onLeft.phases, (Phases{"began", "moved", "moved", "ended"}));
    EXPECT_TRUE(scene.onRight.phases.empty());
    const Touch* last = scene.onLeft.events.back().getTouch(scene.left.get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->globalX(), 150);
    // The position off the stage is reported as it came in, not clamped to the stage's 200.
    EXPECT_EQ(last->previousGlobalX(), 500);
    EXPECT_EQ(last->target(), scene.left.get());
}

// The quad changes parents while it is held, and the end still goes to the panel, which heard the
// start. An ancestor therefore sees both ends of a touch, even if its child has left it.
TEST(TouchProcessorTest, BubbleChainIsTheOneOfTheStart) {
    TouchScene scene;
    auto elsewhere = scene.stage->addChild(std::make_shared<DisplayObjectContainer>());
    TouchLog onElsewhere;
    onElsewhere.listen(*elsewhere);
    scene.input.press(50, 50);
    elsewhere->addChild(scene.left);  // moved to another parent mid-touch
    scene.input.release(50, 50);
    EXPECT_EQ(scene.onPanel.phases, (Phases{"began", "ended"}));
    EXPECT_TRUE(onElsewhere.phases.empty());
}

// An event carries all held touches, including those that did not change, but goes to the targets
// of the changed ones. The panel is above both targets and hears three events: two starts and one
// move.
TEST(TouchProcessorTest, OtherHeldTouchesAreStationary) {
    TouchScene scene;
    scene.input.press(50, 50, 1);
    scene.input.press(150, 50, 2);
    scene.input.moveTo(160, 60, 2);
    const TouchEvent& moveEvent = scene.onRight.events.back();
    ASSERT_EQ(moveEvent.touches().size(), 2u);
    EXPECT_EQ(moveEvent.getTouch(scene.right.get())->phase(), TouchPhase::Moved);
    EXPECT_EQ(moveEvent.getTouch(scene.left.get())->phase(), TouchPhase::Stationary);
    // The panel holds both touches; it heard each change once.
    EXPECT_EQ(moveEvent.getTouches(scene.panel.get()).size(), 2u);
    EXPECT_EQ(moveEvent.getTouches(scene.panel.get(), TouchPhase::Moved).size(), 1u);
    EXPECT_EQ(scene.onPanel.events.size(), 3u);
    // Only "right" heard the move; "left" heard only its own start.
    EXPECT_EQ(scene.onLeft.phases, (Phases{"began"}));
}

// A second change to the same touch has to open a new event, or the earlier phase would be lost.
// The four entries make three events: touch 1 begins; touch 1 moves and touch 2 begins; touch 1
// ends.
TEST(TouchProcessorTest, EachTouchChangesOncePerEvent) {
    TouchScene scene;
    auto& processor = scene.stage->touchProcessor();
    processor.enqueue(1, TouchPhase::Began, 10, 10);
    processor.enqueue(1, TouchPhase::Moved, 20, 10);
    processor.enqueue(2, TouchPhase::Began, 150, 10);
    processor.enqueue(1, TouchPhase::Ended, 20, 10);
    // Entries wait in the queue until time advances; this one call works through them all.
    processor.advanceTime(1.0);
    EXPECT_EQ(scene.onLeft.phases, (Phases{"began", "moved", "ended"}));
    EXPECT_EQ(scene.onRight.phases, (Phases{"began"}));
    // Touch 2 began in the same event as touch 1's move.
    EXPECT_EQ(scene.onLeft.events[1].touches().size(), 2u);
    EXPECT_EQ(scene.onLeft.events[1].timestamp(), 1.0);
}

// When the mouse moves on, the object it left gets one more event with no touch on it, logged as
// "-". That is its cue to drop a hover look.
TEST(TouchProcessorTest, HoverMovingToAnotherObjectTellsTheOldOne) {
    TouchScene scene;
    scene.input.hover(50, 50);
    scene.input.hover(150, 50);
    EXPECT_EQ(scene.onLeft.phases, (Phases{"hover", "-"}));
    EXPECT_EQ(scene.onRight.phases, (Phases{"hover"}));
    // Pressing the button turns the hovering mouse into a touch on what is under it.
    scene.input.press(150, 50, 0);
    scene.input.release(150, 50, 0);
    EXPECT_EQ(scene.onRight.phases, (Phases{"hover", "began", "ended"}));
}

TEST(TouchProcessorTest, TapCountGrowsForQuickNearbyTaps) {
    TouchScene scene;
    // Reads the latest event at each call, so it has to be called after the tap it asks about.
    auto tapCount = [&] { return scene.onLeft.events.back().getTouch(scene.left.get())->tapCount(); };
    scene.input.tap(50, 50);
    EXPECT_EQ(tapCount(), 1);
    // About 5.4 away from the first tap, close enough to count on. The next one is about 52 away
    // and starts over at 1.
    scene.input.tap(55, 52);
    EXPECT_EQ(tapCount(), 2);
    scene.input.tap(90, 90);  // too far
    EXPECT_EQ(tapCount(), 1);
    // The tap after this is at the same place as the last, so the elapsed time alone keeps the
    // count at 1.
    scene.input.advance(TouchProcessor::MULTITAP_TIME + 0.1);
    scene.input.tap(90, 90);  // too late
    EXPECT_EQ(tapCount(), 1);
}

// A local point (x, y) of "right" lands at (100 - y / 2, x / 2) on the stage. Turned round, (90,
// 20) is (40, 20) in the quad. Moving 10 down on the stage is then 20 along the quad's x axis.
TEST(TouchProcessorTest, LocationIsInTheAskedSpace) {
    TouchScene scene;
    scene.right->setRotation(std::numbers::pi / 2);  // covers x 50–100, y 0–50, above "left"
    scene.right->setScale(0.5);
    scene.input.press(90, 20);
    ASSERT_EQ(scene.onRight.events.size(), 1u);
    const Touch* touch = scene.onRight.events[0].getTouch(scene.right.get());
    Point local = touch->getLocation(*scene.right);
    EXPECT_NEAR(local.x, 40, 1e-9);
    EXPECT_NEAR(local.y, 20, 1e-9);
    scene.input.moveTo(90, 30);
    Point movement = scene.onRight.events.back().getTouch(scene.right.get())->getMovement(*scene.right);
    EXPECT_NEAR(movement.x, 20, 1e-9);
    EXPECT_NEAR(movement.y, 0, 1e-9);
}

// A move or release whose id has no start creates no touch and reaches no listener.
TEST(TouchProcessorTest, ContactsWithoutAStartAreIgnored) {
    TouchScene scene;
    scene.input.moveTo(50, 50, 7);
    scene.input.release(50, 50, 7);
    EXPECT_TRUE(scene.onLeft.phases.empty());
    EXPECT_TRUE(scene.stage->touchProcessor().currentTouches().empty());
}

// Removal drops the tree's reference and reset() the scene's, so the target is gone mid-touch. The
// panel hears neither the move nor the end, yet the release still clears the touch from the
// processor.
TEST(TouchProcessorTest, TargetDestroyedDuringTheTouchIsSkipped) {
    TouchScene scene;
    scene.input.press(50, 50);
    scene.left->removeFromParent(true);
    scene.left.reset();
    scene.input.moveTo(60, 50);
    scene.input.release(60, 50);
    EXPECT_EQ(scene.onPanel.phases, (Phases{"began"}));
    EXPECT_TRUE(scene.stage->touchProcessor().currentTouches().empty());
}

// Cancelling sends the ended phase at once, without waiting for time to advance. Listeners that
// clean up on "ended" work unchanged; cancelled() tells this end from a real release.
TEST(TouchProcessorTest, CancelEndsEveryHeldTouch) {
    TouchScene scene;
    scene.input.press(50, 50, 1);
    scene.input.press(150, 50, 2);
    scene.stage->touchProcessor().cancelTouches();
    EXPECT_EQ(scene.onLeft.phases, (Phases{"began", "ended"}));
    EXPECT_EQ(scene.onRight.phases, (Phases{"began", "ended"}));
    EXPECT_TRUE(scene.onLeft.events.back().getTouch(scene.left.get())->cancelled());
    EXPECT_TRUE(scene.stage->touchProcessor().currentTouches().empty());
}

// The point lies below both quads. The panel has no area beyond its children, so the touch falls
// to the stage itself.
TEST(TouchProcessorTest, TouchOnEmptyStageGoesToTheStage) {
    TouchScene scene;
    TouchLog onStage;
    onStage.listen(*scene.stage);
    scene.input.tap(50, 150);
    EXPECT_EQ(onStage.phases, (Phases{"began", "ended"}));
    EXPECT_TRUE(scene.onPanel.phases.empty());
}

// A claim gives a touch to one object: asking again as the same object succeeds, and another
// object is refused. It needs a touch already held, so a claim before the press fails.
TEST(TouchProcessorTest, AClaimHoldsUntilTheTouchHasEnded) {
    TouchScene scene;
    TouchProcessor& touches = scene.stage->touchProcessor();
    EXPECT_FALSE(touches.claimTouch(1, *scene.left));  // no such touch yet
    scene.input.press(50, 50);
    EXPECT_TRUE(touches.claimTouch(1, *scene.left));
    EXPECT_TRUE(touches.claimTouch(1, *scene.left));
    EXPECT_FALSE(touches.claimTouch(1, *scene.right));
    EXPECT_EQ(touches.touchClaimant(1), scene.left.get());
    EXPECT_EQ(touches.touchClaimant(2), nullptr);

    DisplayObject* claimantAtEnd = nullptr;
    auto onEnd = scene.left->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        // Read from inside the dispatch, because the claim is still in place while the end is
        // being delivered and is dropped straight after.
        if (e.getTouch(scene.left.get(), TouchPhase::Ended)) claimantAtEnd = touches.touchClaimant(1);
    });
    scene.input.release(50, 50);
    EXPECT_EQ(claimantAtEnd, scene.left.get());
    EXPECT_EQ(touches.touchClaimant(1), nullptr);
    scene.input.press(50, 50);
    // The new touch reuses id 1 but starts unclaimed. The claimant need not be the target: the
    // press hit "left".
    EXPECT_TRUE(touches.claimTouch(1, *scene.right));
    touches.cancelTouches();
    EXPECT_EQ(touches.touchClaimant(1), nullptr);
}
