/*
 * Checks the Blurhash reader: the header's grid and average colour, the decoded bitmap, and the
 * refusal of malformed texts and sizes. The valid sample is decoded at several points and compared
 * with what readHeader reports for it, so header and pixels have to tell the same story.
 */
#include "runtime/pixels/Blurhash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace halvane::runtime;

namespace {

// From the format's description: 4 × 3 components.
constexpr const char* SAMPLE = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";

// Turns an sRGB channel into linear light, where averaging is meaningful: 188 becomes about 0.50,
// although it is 0.74 of 255.
double linear(int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

TEST(BlurhashTest, ReadsTheGridAndTheAverageColour) {
    const auto header = blurhash::readHeader(SAMPLE);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->componentsX, 4);
    EXPECT_EQ(header->componentsY, 3);
    // "HV6n" in base 83.
    EXPECT_EQ(header->averageColor, ((17u * 83 + 31) * 83 + 6) * 83 + 49);
}

TEST(BlurhashTest, OnlyAnAverageColourFillsThePictureWithIt) {
    // One component; 0x336699 in base 83 is 5, 73, 81, 46.
    const Bitmap picture = blurhash::decode("005?}k", 8, 5);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 8);
    EXPECT_EQ(picture.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(picture.getPixel(x, y), 0xFF336699u) << x << "," << y;
}

TEST(BlurhashTest, APictureAveragesToItsAverageColourAndIsTheSameEachTime) {
    const Bitmap picture = blurhash::decode(SAMPLE, 32, 32);
    ASSERT_EQ(picture.width(), 32);
    ASSERT_EQ(picture.height(), 32);
    const std::uint32_t average = blurhash::readHeader(SAMPLE)->averageColor;
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t p = picture.getPixel(x, y);
            EXPECT_EQ(p >> 24, 0xFFu);
            // The shift picks red, green, then blue: 16, 8 and 0 for c = 0, 1, 2. The sums are
            // later divided by 1024, the number of pixels in 32 × 32.
            for (int c = 0; c < 3; ++c) sums[c] += linear(int(p >> (16 - 8 * c)) & 0xFF);
        }
    }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sums[c] / 1024, linear(int(average >> (16 - 8 * c)) & 0xFF), 0.03) << c;
    // Not flat: the components shape it.
    EXPECT_NE(picture.getPixel(0, 0), picture.getPixel(31, 31));

    const Bitmap again = blurhash::decode(SAMPLE, 32, 32);
    EXPECT_EQ(std::memcmp(picture.data(), again.data(), picture.bytes()), 0);
}

TEST(BlurhashTest, TextsThatAreNoBlurhashGiveNoPicture) {
    // A 4 × 3 grid needs 6 + 2 × 11 = 28 characters, so the sample with one fewer or one more is
    // refused. The last two have the right length but end in a character outside the base 83
    // alphabet.
    for (const char* text : {"", "00", "LEHV6nWB2yk8pyo0adR*.7kCMdn", "LEHV6nWB2yk8pyo0adR*.7kCMdnjX", "LEHV6nWB2yk8pyo0adR*.7kCMdn\"",
                             "005?}\xC3"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(blurhash::readHeader(text));
        EXPECT_TRUE(blurhash::decode(text, 8, 8).isNull());
    }
    EXPECT_TRUE(blurhash::decode(SAMPLE, 0, 8).isNull());
    EXPECT_TRUE(blurhash::decode(SAMPLE, 8, 100000).isNull());
}

}  // namespace
