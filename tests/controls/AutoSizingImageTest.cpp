/*
 * Checks how AutoSizingImage works out its size from a ratio, a reference length and the texture's
 * proportions. The parameterised cases call setRatio on an image already on the stage; the last
 * test calls it before adding the image.
 */
#include "controls/AutoSizingImage.h"

#include "runtime/display/Stage.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/textures/Texture.h"

#include "support/StageHarness.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane;

namespace {

struct SizingCase {
    double ratio;
    double referenceSize;  // NaN: the stage's
    // True: the ratio sets the width and the height follows from the texture; false: the other way
    // round.
    bool isWidth;
    double width, height;
};

class AutoSizingImageSizes : public testing::TestWithParam<SizingCase> {};

}  // namespace

TEST_P(AutoSizingImageSizes, TruncateEachStep) {
    // 30 × 20 texture on a 333 × 555.9 stage.
    const auto& c = GetParam();
    auto stage = test::makeStage(333, 555.9);
    auto image = stage->addChild(std::make_shared<AutoSizingImage>(runtime::Texture::fromBitmap(runtime::Bitmap(30, 20))));
    image->setRatio(c.ratio, c.referenceSize, c.isWidth);
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
}

// The order of the cuts shows in the results: 166.5 uncut would give a height of 111 instead of
// 110, and 47.5 uncut a width of 71 instead of 70.
INSTANTIATE_TEST_SUITE_P(
    Requests, AutoSizingImageSizes,
    testing::Values(
        SizingCase{0.5, NAN, true, 166, 110},          // 333 × 0.5 = 166.5 → 166; 166 × 2/3 = 110.67 → 110
        SizingCase{0.1, NAN, false, 82, 55},           // 555 × 0.1 = 55.5 → 55; 55 × 1.5 = 82.5 → 82
        SizingCase{0.25, 101.9, true, 25, 16},         // reference 101; 25.25 → 25; 16.67 → 16
        SizingCase{1.0, 47.5, false, 70, 47}),         // reference 47; 47 × 1.5 = 70.5 → 70
    [](const testing::TestParamInfo<SizingCase>& info) {
        const SizingCase& c = info.param;
        return test::caseName(info.index, std::to_string(static_cast<int>(c.width)) + "x" +
                                              std::to_string(static_cast<int>(c.height)) + (c.isWidth ? " by width" : " by height"));
    });

TEST(AutoSizingImageTest, RequestOffTheStageWaitsForTheStage) {
    auto stage = test::makeStage(200, 400);
    auto image = std::make_shared<AutoSizingImage>(runtime::Texture::fromBitmap(runtime::Bitmap(10, 10)));
    image->setRatio(0.5);
    // Without a stage there is no width to take half of, so the texture's size stays.
    EXPECT_EQ(image->width(), 10);
    stage->addChild(image);
    // Adding the image applies the waiting request: 200 × 0.5 = 100, and the square texture gives
    // the same height.
    EXPECT_EQ(image->width(), 100);
    EXPECT_EQ(image->height(), 100);
}
