/*
 * Renders labels through the real renderer into a bitmap and counts pixels of the exact text
 * colour inside each label's bounds. The caption and title must show black, the user name white.
 * Counting pixels rather than comparing whole images keeps the test independent of exact glyph
 * shapes.
 */
#include "graphics/FTELabel.h"
#include "graphics/HalvaneTitleLabel.h"
#include "graphics/UserNameLabelsRepository.h"

#include "LabelStage.h"
#include "runtime/display/Quad.h"
#include "runtime/render/Renderer.h"
#include "runtime/window/GraphicsContext.h"

using namespace halvane;

namespace {

class LabelRenderingTest : public test::LabelStage {};

// The labels' textures reach the screen: each label's rectangle shows its colour.
TEST_F(LabelRenderingTest, LabelsDrawTheirTextOnTheStage) {
    // The same size as the fixture's stage, so label bounds can be used directly as pixel
    // coordinates in the frame.
    runtime::GraphicsContext context(480, 800);
    runtime::Renderer renderer(context);
    renderer.setStageDrawer([this](runtime::RenderSupport& support) { stage->render(support); });
    // Grey is neither of the counted colours, so the background adds nothing to the counts.
    renderer.setBackgroundColor(0x808080);

    auto caption = std::make_shared<FTELabel>(22, "Halvane", 0x000000);
    caption->setText("Morning light over the harbour 😀 Привет 你好 #harbour @marta_k");
    caption->setMaxSize(300);
    caption->setPosition(20, 100);
    stage->addChild(caption);

    auto title = std::make_shared<HalvaneTitleLabel>();
    title->setMaxSize(432);
    title->setPosition(24, 20);
    stage->addChild(title);

    UserNameLabelsRepository::initInstance(*stage);
    UserNameLabelsRepository::instance().resize();
    auto name = UserNameLabelsRepository::instance().getLabelForUserName("marta_k-1983");
    name->setPosition(20, 300);
    stage->addChild(name);

    runtime::Bitmap frame = renderer.renderToBitmap();

    auto darkest = [&](const std::shared_ptr<runtime::DisplayObject>& object, bool wantWhite) {
        runtime::Rectangle r = object->getBounds(nullptr);
        int found = 0;
        for (int y = int(r.y); y < int(r.bottom()); ++y) {
            for (int x = int(r.x); x < int(r.right()); ++x) {
                // The mask drops alpha, leaving the colour to be compared exactly; blended glyph
                // edges do not count.
                std::uint32_t rgb = frame.getPixel(x, y) & 0xFFFFFF;
                if (wantWhite ? rgb == 0xFFFFFF : rgb == 0x000000) ++found;
            }
        }
        return found;
    };
    EXPECT_GT(caption->height(), 50);  // wrapped onto several lines
    EXPECT_GT(darkest(caption, false), 100);
    EXPECT_GT(darkest(title, false), 100);
    EXPECT_GT(darkest(name, true), 30);
    UserNameLabelsRepository::resetInstance();
}

}  // namespace
