/*
 * Checks the JSON description of a display tree: one node per object, nested by children, with
 * bounds in stage coordinates. Keys that do not apply, such as text or children, are left out
 * instead of being empty.
 */
#include "runtime/display/TreeDump.h"

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace halvane::runtime;

namespace {

// Supplies text for the dump. It does not override className(), so the name expected below has to
// come from the actual type.
class Caption : public Quad {
public:
    Caption() : Quad(40, 10) {}
    std::string debugText() const override { return "Hello @friend"; }
};

}  // namespace

TEST(TreeDumpTest, DescribesEveryObjectWithStageBounds) {
    auto stage = halvane::test::makeStage(100, 100);
    auto panel = stage->addChild(std::make_shared<DisplayObjectContainer>());
    panel->setName("panel");
    panel->setPosition(10, 20);
    panel->setScale(2);
    panel->setAlpha(0.5);
    auto caption = panel->addChild(std::make_shared<Caption>());
    caption->setPosition(5, 5);
    // An invisible object is still listed, with its flag.
    caption->setVisible(false);

    auto dump = dumpTree(*stage);
    EXPECT_EQ(dump["className"], "Stage");
    ASSERT_EQ(dump["children"].size(), 1u);
    const auto& panelNode = dump["children"][0];
    EXPECT_EQ(panelNode["className"], "DisplayObjectContainer");
    EXPECT_EQ(panelNode["name"], "panel");
    EXPECT_EQ(panelNode["alpha"], 0.5);
    EXPECT_FALSE(panelNode.contains("text"));
    const auto& captionNode = panelNode["children"][0];
    EXPECT_EQ(captionNode["className"], "Caption");
    EXPECT_EQ(captionNode["text"], "Hello @friend");
    EXPECT_EQ(captionNode["visible"], false);
    // The panel's scale of 2 applies to the child's position and size: 10 + 2 × 5 = 20, 20 + 2 × 5
    // = 30, and 40 × 10 becomes 80 × 20.
    EXPECT_EQ(captionNode["bounds"], (nlohmann::json{{"x", 20.0}, {"y", 30.0}, {"width", 80.0}, {"height", 20.0}}));
    EXPECT_FALSE(captionNode.contains("children"));

    // A subtree dumps with its bounds still on the stage.
    auto sub = dumpTree(*caption);
    EXPECT_EQ(sub["bounds"]["x"], 20.0);
}
