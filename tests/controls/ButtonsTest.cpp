/*
 * Drives the back, label and corner buttons with simulated touches and keys and checks the events,
 * looks and sizes that result. Time moves by advanceTo calls, which give absolute times to the
 * shared timers object, so the two seconds that part a short press from a long one can be met
 * exactly. GO_BACK and GO_HOME are tallied in a Counts, which must be connected before the first
 * press. A LabelButton has to be validated before its size and label position are read.
 */
#include "controls/BackButton.h"
#include "controls/CornerBackButton.h"
#include "controls/LabelButton.h"

#include "graphics/ImageFixtures.h"
#include "runtime/animation/TimerScheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "support/StageHarness.h"
#include "support/TreeQueries.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

using runtime::KeyboardEvent;

class ButtonsTest : public test::ImageRepositoryFixture {
protected:
    void SetUp() override {
        ImageRepositoryFixture::SetUp();
        stage = test::makeStage(540, 960);
    }
    // Counts the back events of a dispatcher.
    struct Counts {
        int back = 0, home = 0;
        runtime::SubscriptionBag subscriptions;
    };
    // The listeners hold counts by reference, so the struct must stay alive and in place while
    // they can be called; the subscriptions are kept inside it and so live equally long.
    void count(runtime::EventDispatcher& dispatcher, Counts& counts) {
        counts.subscriptions += dispatcher.addEventListener(BackButton::GO_BACK, [&counts] { ++counts.back; });
        counts.subscriptions += dispatcher.addEventListener(BackButton::GO_HOME, [&counts] { ++counts.home; });
    }

    std::shared_ptr<runtime::Stage> stage;
    runtime::TimerScheduler timers{0};
};

TEST_F(ButtonsTest, BackButtonTellsAShortPressFromALongOne) {
    auto button = stage->addChild(std::make_shared<BackButton>(timers));
    EXPECT_EQ(int(button->width()), int(540 * 0.08));
    Counts counts;
    count(*button, counts);
    const runtime::Point at = test::centerOnStage(*button);
    test::InputDriver input(*stage);

    input.press(at.x, at.y);
    EXPECT_TRUE(button->getChildAt(0)->visible()) << "pressed look while held";
    // Just short of the two second limit, so the release counts as a back press.
    timers.advanceTo(1.9);
    input.release(at.x, at.y);
    EXPECT_FALSE(button->getChildAt(0)->visible());
    EXPECT_EQ(counts.back, 1);
    EXPECT_EQ(counts.home, 0);

    input.press(at.x, at.y);
    // The second press began at 1.9, so its limit falls at 3.9: nothing yet at 3.899, and GO_HOME
    // at 3.9 with the finger still down.
    timers.advanceTo(1.9 + 1.999);
    EXPECT_EQ(counts.home, 0);
    timers.advanceTo(1.9 + 2.0);
    EXPECT_EQ(counts.home, 1) << "signalled while still held";
    // Holding on far past the limit signals home no second time, and the release that ends a long
    // press sends no back event.
    timers.advanceTo(10);
    input.release(at.x, at.y);
    EXPECT_EQ(counts.home, 1);
    EXPECT_EQ(counts.back, 1);
}

TEST_F(ButtonsTest, BackKeyPressesAnEnabledButtonOnly) {
    auto button = stage->addChild(std::make_shared<BackButton>(timers));
    Counts counts;
    count(*button, counts);
    test::key(*stage, KeyboardEvent::BACK);
    test::key(*stage, 13);
    EXPECT_EQ(counts.back, 1);

    // The clock still reads 0 here, so advancing to 2 makes this a long press of the key. Its
    // release adds no back event, as the count of 1 further down confirms.
    stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACK);
    timers.advanceTo(2);
    EXPECT_EQ(counts.home, 1);
    stage->dispatchKeyEvent(KeyboardEvent::KEY_UP, KeyboardEvent::BACK);

    button->setEnabled(false);
    test::key(*stage, KeyboardEvent::BACK);
    stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACK);
    timers.advanceTo(5);
    EXPECT_EQ(counts.back, 1);
    EXPECT_EQ(counts.home, 1);
}

TEST_F(ButtonsTest, DisablingWhileHeldLetsThePressEndAndDisposeStopsTheTimer) {
    auto button = stage->addChild(std::make_shared<BackButton>(timers));
    Counts counts;
    count(*button, counts);
    stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACK);
    // Disabling refuses new presses but leaves the one in progress, so the key up still completes
    // a back press.
    button->setEnabled(false);
    stage->dispatchKeyEvent(KeyboardEvent::KEY_UP, KeyboardEvent::BACK);
    EXPECT_EQ(counts.back, 1);

    button->setEnabled(true);
    stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACK);
    // Removal with true disposes the button in the middle of a press. Its timer has to stop with
    // it, or it would fire at 2 with the button gone.
    button->removeFromParent(true);
    timers.advanceTo(5);
    EXPECT_EQ(counts.home, 0);
    EXPECT_EQ(timers.runningCount(), 0u);
}

TEST_F(ButtonsTest, DisabledButtonIsHalfTransparentAndTakesNoTouches) {
    auto button = stage->addChild(std::make_shared<BackButton>(timers));
    const runtime::Point at = test::centerOnStage(*button);
    // The hit lands on a child of the button; once the button is disabled, the same point falls
    // through to the stage.
    ASSERT_EQ(stage->hitTest(at)->parent(), button.get());
    button->setEnabled(false);
    EXPECT_FALSE(button->enabled());
    EXPECT_DOUBLE_EQ(button->alpha(), 0.5);
    EXPECT_EQ(stage->hitTest(at), stage.get());
    button->setEnabled(true);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    EXPECT_TRUE(button->enabled());
}

// A caption of a fixed size.
class FixedLabel : public Label {
public:
    FixedLabel(double width, double height) { addChild(std::make_shared<runtime::Quad>(width, height)); }
};

TEST_F(ButtonsTest, LabelButtonSizesItselfFromItsCaptionUnlessToldOtherwise) {
    auto button = stage->addChild(std::make_shared<LabelButton>(std::make_shared<FixedLabel>(100, 20)));
    button->setText("OK");
    button->validate();
    const int distance = int(Constants::DISTANCE_BETWEEN_CONTROLS);
    ASSERT_EQ(distance, 10);
    // The caption is 100 by 20 and gets 1.2 times its size: 2 * 10 + 120 = 140 wide and 24 high.
    // Centred, the label stands at 140 / 2 - 50 = 20 and 24 / 2 - 10 = 2.
    EXPECT_EQ(int(button->width()), 2 * distance + 120);
    EXPECT_EQ(int(button->height()), 24);
    auto* label = test::findOfType<FixedLabel>(*button);
    EXPECT_EQ(label->x(), int((2 * distance + 120) * 0.5 - 50));
    EXPECT_EQ(label->y(), 2);

    // An explicit size overrides the one taken from the caption, which is centred again: 100 - 50
    // = 50 and 25 - 10 = 15.
    button->setExplicitSize(200, 50);
    button->validate();
    EXPECT_EQ(int(button->width()), 200);
    EXPECT_EQ(int(button->height()), 50);
    EXPECT_EQ(label->x(), 50);
    EXPECT_EQ(label->y(), 15);
}

TEST_F(ButtonsTest, LabelButtonShowsItsPressedEffectWhileTouched) {
    auto button = stage->addChild(std::make_shared<LabelButton>(std::make_shared<FixedLabel>(100, 20)));
    button->validate();
    auto* effect = button->getChildAt(1);
    const runtime::Point at = test::centerOnStage(*button);
    test::InputDriver input(*stage);
    EXPECT_FALSE(effect->visible());
    input.press(at.x, at.y);
    EXPECT_TRUE(effect->visible());
    EXPECT_DOUBLE_EQ(effect->alpha(), 0.2);
    input.release(at.x, at.y);
    EXPECT_FALSE(effect->visible());
}

TEST_F(ButtonsTest, CornerBandIsATriangleThatPressesItsBackButton) {
    auto corner = stage->addChild(std::make_shared<CornerBackButton>(timers));
    stage->validate();
    const double bandHeight = Constants::CORNER_BACK_BUTTON_HEIGHT;
    EXPECT_EQ(corner->y(), 960 - bandHeight);
    Counts counts;
    // Listening on the corner rather than on its inner button shows that the events reach the
    // outer control.
    count(*corner, counts);
    auto* pressedLook = corner->backButton()->getChildAt(0);
    test::InputDriver input(*stage);

    // Above the slanted edge, inside the band's rectangle: nothing.
    const double top = corner->y();
    input.press(500, top + 10);
    EXPECT_FALSE(pressedLook->visible());
    // Three seconds would be enough for a long press, so a touch wrongly taken would show up as a
    // home event.
    timers.advanceTo(3);
    input.release(500, top + 10);
    EXPECT_EQ(counts.back + counts.home, 0);

    // Below it, far from the button: the band presses the button.
    input.press(300, top + bandHeight - 3);
    EXPECT_TRUE(pressedLook->visible());
    input.release(300, top + bandHeight - 3);
    EXPECT_FALSE(pressedLook->visible());
    EXPECT_EQ(counts.back, 1);

    // The clock stands at 3 from the earlier touch, so 5 is exactly two seconds of holding: home,
    // and no further back.
    input.press(300, top + bandHeight - 3);
    timers.advanceTo(5);
    input.release(300, top + bandHeight - 3);
    EXPECT_EQ(counts.home, 1);
    EXPECT_EQ(counts.back, 1);

    // The button sits in the part of the band below the edge, clipped to the band.
    const auto& button = *corner->backButton();
    EXPECT_EQ(button.x(), Constants::DISTANCE_BETWEEN_CONTROLS);
    EXPECT_GE(button.y(), 0);
    ASSERT_TRUE(corner->clipRect());
    EXPECT_EQ(corner->clipRect()->width, 540);
    EXPECT_EQ(corner->clipRect()->height, bandHeight);
}

}  // namespace
}  // namespace halvane
