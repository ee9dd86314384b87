/*
 * Tries the stage harness on small trees of quads: lookups by name, class, text and type, then
 * taps, a drag and a key press sent to a headless stage. The touch helpers go through the stage's
 * one touch processor, whose time runs on from call to call, so two separate taps can count as a
 * double tap.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/KeyboardEvent.h"

#include "support/StageHarness.h"
#include "support/TreeQueries.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;
namespace test = halvane::test;

namespace {

class Label : public Quad {
public:
    explicit Label(std::string text) : Quad(50, 10), text_(std::move(text)) {}
    std::string debugText() const override { return text_; }

private:
    std::string text_;
};

}  // namespace

TEST(StageHarnessTest, TreeQueriesFindEveryMatch) {
    auto stage = test::makeStage();
    auto panel = stage->addChild(std::make_shared<DisplayObjectContainer>());
    panel->setName("panel");
    auto likes = panel->addChild(std::make_shared<Label>("12 likes"));
    likes->setName("count");
    auto comments = panel->addChild(std::make_shared<Label>("3 comments"));
    comments->setName("count");
    // Hiding the panel makes likes invisible through its parent, while the queries below must
    // still find hidden objects.
    panel->setVisible(false);

    EXPECT_EQ(test::findByName(*stage, "panel"), panel.get());
    EXPECT_EQ(test::findAllByName(*stage, "count").size(), 2u);
    EXPECT_EQ(test::findByName(*stage, "missing"), nullptr);
    EXPECT_EQ(test::findAllByClassName(*stage, "Label").size(), 2u);
    EXPECT_EQ(test::findByText(*stage, "3 comments"), comments.get());
    // Text has to match in full unless the last argument allows a partial match.
    EXPECT_EQ(test::findByText(*stage, "comments"), nullptr);
    EXPECT_EQ(test::findByText(*stage, "comments", true), comments.get());
    EXPECT_EQ(test::findAllOfType<Quad>(*stage).size(), 2u);
    EXPECT_FALSE(test::isEffectivelyVisible(*likes));
    // Nothing was moved, so the centre is half of the label's 50 × 10.
    EXPECT_EQ(test::centerOnStage(*likes), (Point{25, 5}));
}

TEST(StageHarnessTest, OneShotHelpersContinueTheProcessorClock) {
    auto stage = test::makeStage();
    auto quad = stage->addChild(std::make_shared<Quad>(100, 100));
    std::vector<TouchPhase> phases;
    int lastTapCount = 0;
    auto onTouch = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        const Touch* touch = e.getTouch(quad.get());
        phases.push_back(touch->phase());
        lastTapCount = touch->tapCount();
    });
    test::tap(*stage, 10, 10);
    test::tap(*stage, 12, 10);
    EXPECT_EQ(lastTapCount, 2);
    double before = stage->touchProcessor().time();
    phases.clear();
    test::drag(*stage, {10, 10}, {90, 10}, 4);
    // Four steps make one Began, four Moved and one Ended: 1 + 4 + 1 = 6.
    EXPECT_EQ(phases.size(), 6u);
    EXPECT_EQ(phases.front(), TouchPhase::Began);
    EXPECT_EQ(phases[1], TouchPhase::Moved);
    EXPECT_EQ(phases.back(), TouchPhase::Ended);
    EXPECT_GT(stage->touchProcessor().time(), before);

    auto onKey = quad->addEventListener(KeyboardEvent::KEY_DOWN, [](Event& e) { e.preventDefault(); });
    // A listener that prevents the default turns the result of key() to false.
    EXPECT_FALSE(test::key(*stage, KeyboardEvent::BACK));
}
