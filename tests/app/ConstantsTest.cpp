/*
 * Checks the sizes derived from a stage, the platform flags derived from a manufacturer string,
 * and the text made from an exception. Sizes and flags are static members of Constants, so the
 * tests that set them call reset afterwards to keep them out of later tests. The sizes run as a
 * parameterised test with one row per stage.
 */
#include "app/Constants.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using halvane::Constants;

namespace {

// A stage and the sizes expected from it. The ratio follows the height, 540 / 800 = 0.675, while
// the comment pictures follow the width: 175 × 960 / 1280 = 131.25, kept as 131.
struct StageCase {
    double width, height;
    int stripHeight, distanceBetweenStrips, commentPicture, commentPictureRotated;
    double ratio, distanceBetweenControls;
    int cornerBackButton;
    int font22, font20;
};

class ConstantsSizes : public testing::TestWithParam<StageCase> {
protected:
    void TearDown() override { Constants::reset(); }
};

TEST_P(ConstantsSizes, DeriveFromStage) {
    const auto& c = GetParam();
    Constants::initSizeConstants(c.width, c.height);
    EXPECT_EQ(Constants::STRIP_HEIGHT, c.stripHeight);
    EXPECT_EQ(Constants::DISTANCE_BETWEEN_STRIPS, c.distanceBetweenStrips);
    EXPECT_EQ(Constants::COMMENT_PROFILE_PICTURE_WIDTH, c.commentPicture);
    EXPECT_EQ(Constants::COMMENT_PROFILE_PICTURE_ROTATED_WIDTH, c.commentPictureRotated);
    EXPECT_DOUBLE_EQ(Constants::SCREEN_SIZE_RATIO, c.ratio);
    EXPECT_EQ(Constants::DISTANCE_BETWEEN_CONTROLS, c.distanceBetweenControls);
    EXPECT_EQ(Constants::CORNER_BACK_BUTTON_HEIGHT, c.cornerBackButton);
    // Scaled by the ratio and cut to a whole number: 22 × 0.675 = 14.85 gives 14, and 20 × 0.675 =
    // 13.5 gives 13.
    EXPECT_EQ(Constants::applyScreenSize(22), c.font22);
    EXPECT_EQ(Constants::applyScreenSize(20), c.font20);
}

INSTANTIATE_TEST_SUITE_P(Stages, ConstantsSizes,
                         testing::Values(StageCase{1280, 800, 160, 16, 160, 175, 1.0, 25, 128, 22, 20},
                                         StageCase{960, 540, 108, 10, 120, 131, 0.675, 19, 96, 14, 13}),
                         [](const testing::TestParamInfo<StageCase>& info) {
                             return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height));
                         });

}  // namespace

TEST(Constants, PlatformFlagsFollowManufacturer) {
    Constants::init("Linux desktop");
    EXPECT_FALSE(Constants::isAndroid);
    EXPECT_FALSE(Constants::isIOS);
    // The flag does not need the bare platform name: a longer string that contains it also counts.
    Constants::init("Android Samsung");
    EXPECT_TRUE(Constants::isAndroid);
    Constants::reset();
}

TEST(Constants, ErrorWithoutStackTraceEndsWithLineFeed) {
    EXPECT_EQ(Constants::errorToString(std::runtime_error("boom")), "boom\n");
}
