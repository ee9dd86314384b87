/*
 * Puts probe controls on a stage, steps frames and counts how often their hooks run.
 * Initialization happens once, on first arrival on the stage; layout is put off until a frame or a
 * validate() call and is repeated after an invalidation. A probe's optional callbacks let a test
 * add children, invalidate again or throw from inside a hook, and ControlScene supplies the stage
 * and a recording renderer.
 */
#include "graphics/Control.h"

#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"

#include "support/RecordingRenderSupport.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane;
using halvane::runtime::Stage;

namespace {

// Counts its hooks; initialize and validateSize run optional extra steps.
class ProbeControl : public Control {
public:
    int initializeCalls = 0, validateSizeCalls = 0, showCalls = 0, hideCalls = 0;
    double stageWidthSeenInInitialize = -1;
    std::function<void(ProbeControl&)> onInitialize;
    std::function<void(ProbeControl&)> onValidateSize;

    // The base runs first, so the callback acts on a control whose own set-up is done. The stage
    // width is noted here to show that the stage can already be reached during initialization.
    void initialize() override {
        Control::initialize();
        ++initializeCalls;
        if (auto* s = stage()) stageWidthSeenInInitialize = s->stageWidth();
        if (onInitialize) onInitialize(*this);
    }

protected:
    void validateSize() override {
        // Counted before the callback, so a callback can recognise the first layout by a count of
        // 1, and a layout that throws is counted as well.
        ++validateSizeCalls;
        if (onValidateSize) onValidateSize(*this);
    }
    void onShow() override { ++showCalls; }
    void onHide() override { ++hideCalls; }
};

struct ControlScene {
    std::shared_ptr<Stage> stage = halvane::test::makeStage(320, 480);
    halvane::test::RecordingRenderSupport support;

    // Layout takes place inside render(), so one call both lays out what is invalid and draws it.
    void frame() {
        support.nextFrame();
        stage->render(support);
    }
};

}  // namespace

TEST(ControlTest, InitializesOnceOnFirstArrivalOnTheStage) {
    ControlScene scene;
    auto control = std::make_shared<ProbeControl>();
    int initializedEvents = 0;
    auto onInitialized = control->addEventListener(Control::INITIALIZED, [&] { ++initializedEvents; });
    auto holder = std::make_shared<runtime::DisplayObjectContainer>();
    holder->addChild(control);
    EXPECT_EQ(control->initializeCalls, 0);  // not on the stage yet

    scene.stage->addChild(holder);  // arrives with its ancestor
    EXPECT_EQ(control->initializeCalls, 1);
    EXPECT_TRUE(control->isInitialized());
    EXPECT_EQ(initializedEvents, 1);
    EXPECT_EQ(control->stageWidthSeenInInitialize, 320);

    // Leaving and returning, alone or with its holder, must not initialize the control again.
    control->removeFromParent();
    scene.stage->addChild(control);
    holder->removeFromParent();
    holder->addChild(control);
    scene.stage->addChild(holder);
    EXPECT_EQ(control->initializeCalls, 1);
    EXPECT_EQ(initializedEvents, 1);
}

TEST(ControlTest, ChildrenAddedInInitializeInitializeAtOnce) {
    ControlScene scene;
    auto parent = std::make_shared<ProbeControl>();
    std::shared_ptr<ProbeControl> child;
    bool childReadyInsideParentInitialize = false;
    parent->onInitialize = [&](ProbeControl& self) {
        // The parent is already on the stage while it initializes, so the child arrives with
        // addChild and is initialized before that call returns.
        child = self.addChild(std::make_shared<ProbeControl>());
        childReadyInsideParentInitialize = child->initializeCalls == 1 && child->stageWidthSeenInInitialize == 320;
        // The owner may size the child at once and read the result.
        child->setExplicitSize(100, 50);
        child->validate();
    };
    scene.stage->addChild(parent);
    EXPECT_TRUE(childReadyInsideParentInitialize);
    EXPECT_EQ(child->initializeCalls, 1);
    EXPECT_EQ(child->validateSizeCalls, 1);
}

TEST(ControlTest, ChildTakenOffTheStageByItsParentInitializesOnItsRealArrival) {
    ControlScene scene;
    auto parent = std::make_shared<ProbeControl>();
    auto child = parent->addChild(std::make_shared<ProbeControl>());
    // The parent removes the child while the arrival is still being handled, so the child must not
    // be initialized for a stage it has already left.
    parent->onInitialize = [&](ProbeControl& self) { self.removeChild(child.get()); };
    scene.stage->addChild(parent);
    EXPECT_EQ(child->initializeCalls, 0);
    scene.stage->addChild(child);
    EXPECT_EQ(child->initializeCalls, 1);
}

TEST(ControlTest, ValidateOffStageWaitsForTheFirstDrawing) {
    ControlScene scene;
    auto control = std::make_shared<ProbeControl>();
    control->setExplicitSize(100, 50);
    control->validate();
    // Off the stage validate() does nothing and leaves the size invalid, so the layout is not
    // lost.
    EXPECT_EQ(control->validateSizeCalls, 0);
    EXPECT_TRUE(control->isSizeInvalid());

    scene.stage->addChild(control);
    EXPECT_EQ(control->validateSizeCalls, 0);  // laid out lazily
    scene.frame();
    EXPECT_EQ(control->validateSizeCalls, 1);
    EXPECT_FALSE(control->isSizeInvalid());
    scene.frame();
    EXPECT_EQ(control->validateSizeCalls, 1);
}

TEST(ControlTest, OnlyAChangedExplicitSizeInvalidates) {
    ControlScene scene;
    auto control = scene.stage->addChild(std::make_shared<ProbeControl>());
    // -1 stands for no explicit size.
    EXPECT_EQ(control->explicitWidth(), -1);
    EXPECT_EQ(control->explicitHeight(), -1);
    control->setExplicitSize(100, 50);
    control->validate();
    ASSERT_EQ(control->validateSizeCalls, 1);

    // Both calls repeat the values already set, so the size stays valid and validate() has nothing
    // to do.
    control->setExplicitWidth(100);
    control->setExplicitSize(100, 50);
    EXPECT_FALSE(control->isSizeInvalid());
    control->validate();
    EXPECT_EQ(control->validateSizeCalls, 1);

    control->setExplicitHeight(60);
    EXPECT_TRUE(control->isSizeInvalid());
    control->validate();
    EXPECT_EQ(control->validateSizeCalls, 2);
    EXPECT_EQ(control->explicitHeight(), 60);
}

TEST(ControlTest, InvalidationDuringLayoutIsLaidOutAgainInTheSameFrame) {
    ControlScene scene;
    auto control = scene.stage->addChild(std::make_shared<ProbeControl>());
    // A layout that changed what it depends on asks once more.
    control->onValidateSize = [](ProbeControl& self) {
        // Limited to the first layout; without the condition the control would ask again each
        // time.
        if (self.validateSizeCalls == 1) self.invalidateSize();
    };
    scene.frame();
    EXPECT_EQ(control->validateSizeCalls, 2);
    EXPECT_FALSE(control->isSizeInvalid());
    scene.frame();
    EXPECT_EQ(control->validateSizeCalls, 2);
}

TEST(ControlTest, OnlyInvalidatedControlsAreLaidOutOuterFirst) {
    ControlScene scene;
    auto outer = scene.stage->addChild(std::make_shared<ProbeControl>());
    auto middle = outer->addChild(std::make_shared<ProbeControl>());
    auto inner = middle->addChild(std::make_shared<ProbeControl>());
    std::vector<std::string> order;
    outer->onValidateSize = [&](ProbeControl&) { order.push_back("outer"); };
    middle->onValidateSize = [&](ProbeControl&) { order.push_back("middle"); };
    inner->onValidateSize = [&](ProbeControl&) { order.push_back("inner"); };
    scene.frame();
    // New controls start out invalid, so the first frame lays out all three; that order is dropped
    // before the real check.
    order.clear();

    // Inner is invalidated first yet laid out second: the order follows the tree, and the valid
    // middle is passed over without cutting inner off.
    inner->invalidateSize();
    outer->invalidateSize();
    scene.frame();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
    scene.frame();
    EXPECT_EQ(order.size(), 2u);
}

TEST(ControlTest, LayoutThatThrowsStaysInvalidForTheNextFrame) {
    ControlScene scene;
    auto control = scene.stage->addChild(std::make_shared<ProbeControl>());
    control->onValidateSize = [](ProbeControl& self) {
        if (self.validateSizeCalls == 1) throw std::runtime_error("not ready");
    };
    // The exception leaves render(), and the flag must still be set afterwards or the control
    // would stay without a layout.
    EXPECT_THROW(scene.frame(), std::runtime_error);
    EXPECT_TRUE(control->isSizeInvalid());
    scene.frame();
    EXPECT_EQ(control->validateSizeCalls, 2);
    EXPECT_FALSE(control->isSizeInvalid());
}

TEST(ControlTest, EveryVisibleAssignmentCallsTheHook) {
    ProbeControl control;
    control.setVisible(true);
    // This call changes nothing, yet the hook runs again: assignments count, not changes.
    control.setVisible(true);
    EXPECT_EQ(control.showCalls, 2);
    EXPECT_EQ(control.hideCalls, 0);
    control.setVisible(false);
    control.setVisible(false);
    EXPECT_EQ(control.hideCalls, 2);
    EXPECT_FALSE(control.visible());
}

TEST(ControlTest, HiddenControlIsNeitherDrawnNorLaidOut) {
    ControlScene scene;
    auto control = scene.stage->addChild(std::make_shared<ProbeControl>());
    control->addChild(std::make_shared<runtime::Quad>(10, 10));
    control->setVisible(false);
    scene.frame();
    // The layout is put off, not dropped: it runs in the first frame after the control is shown.
    EXPECT_EQ(control->validateSizeCalls, 0);
    EXPECT_EQ(scene.support.drawCount(), 0u);
    control->setVisible(true);
    scene.frame();
    EXPECT_EQ(control->validateSizeCalls, 1);
    EXPECT_EQ(scene.support.drawCount(), 1u);
}

TEST(ControlTest, StageValidationPassLaysOutBeforeDrawing) {
    ControlScene scene;
    auto outer = scene.stage->addChild(std::make_shared<ProbeControl>());
    auto inner = outer->addChild(std::make_shared<ProbeControl>());
    std::vector<std::string> order;
    outer->onValidateSize = [&](ProbeControl&) { order.push_back("outer"); };
    inner->onValidateSize = [&](ProbeControl&) { order.push_back("inner"); };
    // No frame is drawn here; the stage's own pass lays out the tree, outer first, and reaches
    // inner once.
    scene.stage->validate();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(inner->validateSizeCalls, 1);
}
