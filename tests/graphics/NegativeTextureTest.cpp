/*
 * Checks the generated film textures down to single pixels, together with the corner band and the
 * smooth quad. The film tests start from a width and either a fixed height or a maximum one,
 * compare the derived proportions with worked cases, and then examine the bitmap for holes,
 * gradient and clear edge rows. One test paints the same film again directly with Cairo, using the
 * proportions the texture reports, and compares both row by row.
 */
#include "graphics/NegativeTexture.h"

#include "graphics/CornerBandTexture.h"
#include "graphics/SmoothQuad.h"
#include "app/Constants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace halvane {
namespace {

struct Geometry {
    const char* name;
    // A case gives either a height, with maxHeight 0, or a height of 0 and a maximum from which
    // the film's own height is worked out.
    double width, height, maxHeight;
    // In Strip640By227 a hole of 18 and a gap of 22 make a pitch of 40. The width of 832 needs
    // 20.8 pitches, so 21 holes are drawn and the film becomes 21 × 40 = 840 wide. ExactMultiple
    // has 800 / 40 = 20 and gets no extra hole. The bitmap is two rows higher than the film: 227 +
    // 2 = 229.
    int border, photosGap, holesHeight, holesWidth, holesGap, fromEdge, pitch, holes, drawnWidth, bitmapHeight;
};

class NegativeGeometryTest : public testing::TestWithParam<Geometry> {};

TEST_P(NegativeGeometryTest, Proportions) {
    const Geometry& g = GetParam();
    NegativeTexture negative(g.width, g.height, g.maxHeight);
    EXPECT_EQ(negative.borderHeight, g.border);
    if (g.photosGap >= 0) {
        EXPECT_EQ(negative.distanceBetweenPhotos, g.photosGap);
    }
    EXPECT_EQ(negative.holesHeight, g.holesHeight);
    EXPECT_EQ(negative.holesWidth, g.holesWidth);
    EXPECT_EQ(negative.distanceBetweenHoles, g.holesGap);
    if (g.fromEdge >= 0) {
        EXPECT_EQ(negative.holeDistanceFromBorder, g.fromEdge);
    }
    EXPECT_EQ(negative.oneHoleAndDistanceWidth, g.pitch);
    EXPECT_EQ(negative.totalHolesCount, g.holes);
    EXPECT_EQ(negative.drawnWidth, g.drawnWidth);
    EXPECT_EQ(negative.bitmap().width(), g.drawnWidth);
    if (g.bitmapHeight >= 0) {
        EXPECT_EQ(negative.bitmap().height(), g.bitmapHeight);
    }
    EXPECT_EQ(negative.texture->width(), g.drawnWidth);
}

// -1: not fixed by the case.
INSTANTIATE_TEST_SUITE_P(
    Stages, NegativeGeometryTest,
    testing::Values(Geometry{"Strip640By227", 1.3 * 640, 227, 0, 18, 9, 12, 18, 22, 3, 40, 21, 840, 229},
                    Geometry{"Large640x1136", 640, 0, 0.75 * 1136, 60, 30, 42, 63, 78, 9, 141, 5, 705, 763},
                    Geometry{"Large768x1024", 768, 0, 0.75 * 1024, 16, 32, 11, 16, 20, 2, 36, 22, 792, 802},
                    Geometry{"ExactMultiple", 800, 227, 0, 18, 9, 12, 18, 22, 3, 40, 20, 800, 229}),
    [](const testing::TestParamInfo<Geometry>& info) { return std::string(info.param.name); });

TEST(NegativeTextureTest, BorderThinsToItsFloorWhenTheNegativeWouldBeTooTall) {
    // With a border ratio of 0.02 on both sides the height is 768 / 0.96 = 800. That is above the
    // maximum of 768, but the floor takes precedence.
    NegativeTexture negative(768, 0, 768);
    EXPECT_DOUBLE_EQ(negative.borderRatio, 0.02);
    EXPECT_EQ(negative.drawnHeight, 800);
    // The full ratio gives 640 / 0.84, about 762, which is within 852, so nothing is thinned.
    NegativeTexture fits(640, 0, 852);
    EXPECT_DOUBLE_EQ(fits.borderRatio, 0.08);
    // Between the two: the border is just thin enough for the maximum.
    NegativeTexture squeezed(640, 0, 720);
    // Solves 640 / (1 - 2r) = 720 for r, which gives about 0.056, between the floor of 0.02 and
    // the full 0.08.
    EXPECT_NEAR(squeezed.borderRatio, 0.5 - 640.0 / 1440, 1e-12);
    EXPECT_EQ(squeezed.drawnHeight, 720);
}

TEST(NegativeTextureTest, PixelsHolesGradientAndTransparentEdgeRows) {
    NegativeTexture negative(640 * 1.3, 227);
    const auto& bitmap = negative.bitmap();
    const int h = negative.drawnHeight;  // drawing rows are bitmap rows 1..h
    auto alpha = [&](int x, int y) { return bitmap.getPixel(x, y) >> 24; };

    for (int x = 0; x < bitmap.width(); ++x) {
        ASSERT_EQ(alpha(x, 0), 0u) << x;
        ASSERT_EQ(alpha(x, h + 1), 0u) << x;
    }
    // Every pixel of every hole, both rows, is fully transparent; its neighbours are opaque.
    const int top = 1 + negative.holeDistanceFromBorder;
    // Mirrors the top row. With a height of 227, an edge distance of 3 and holes 12 high, the
    // upper holes cover rows 4 to 15 and the lower ones rows 213 to 224, leaving three film rows
    // on the outside of each.
    const int bottom = 1 + h - negative.holeDistanceFromBorder - negative.holesHeight;
    for (int i = 0; i < negative.totalHolesCount; ++i) {
        const int left = i * negative.oneHoleAndDistanceWidth;
        for (int rowStart : {top, bottom}) {
            for (int y = rowStart; y < rowStart + negative.holesHeight; ++y) {
                for (int x = left; x < left + negative.holesWidth; ++x) ASSERT_EQ(alpha(x, y), 0u) << x << "," << y;
            }
            // Samples the first pixel to the right, above and below, so a hole that is one pixel
            // too large on those sides is caught.
            EXPECT_EQ(alpha(left + negative.holesWidth, rowStart), 255u);
            EXPECT_EQ(alpha(left, rowStart - 1), 255u);
            EXPECT_EQ(alpha(left, rowStart + negative.holesHeight), 255u);
        }
    }
    // The last hole ends one gap before the right edge.
    EXPECT_EQ(alpha(bitmap.width() - 1, top), 255u);

    // The gradient, sampled between the holes: black at the edges, 0x2F2F2F from 100/255 to 150/255.
    const int x = negative.holesWidth + 1;
    auto rgbAt = [&](double fraction) { return bitmap.getPixel(x, 1 + int(fraction * h)) & 0xFFFFFF; };
    EXPECT_EQ(bitmap.getPixel(x, 1) >> 24, 255u);
    // Allows a difference of 1, as the gradient already starts to rise within the outermost row.
    EXPECT_LE(bitmap.getPixel(x, 1) & 0xFF, 1u);
    EXPECT_LE(bitmap.getPixel(x, h) & 0xFF, 1u);
    // The outer two samples lie just inside the flat middle part, which fixes where it begins and
    // ends.
    for (double fraction : {101 / 255.0, 0.5, 149 / 255.0}) EXPECT_EQ(rgbAt(fraction), 0x2F2F2Fu) << fraction;
    EXPECT_GT(rgbAt(0.2) & 0xFF, rgbAt(0.05) & 0xFF);
    EXPECT_LT(rgbAt(0.95) & 0xFF, rgbAt(0.8) & 0xFF);
    const std::uint32_t grey = rgbAt(0.25);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
}

// The film as Cairo paints it whole: the gradient over the full drawing, the holes cleared.
runtime::Bitmap paintedByCairo(const NegativeTexture& n) {
    runtime::Bitmap bitmap(n.drawnWidth, n.drawnHeight + 2);
    runtime::BitmapPainter painter(bitmap);
    cairo_t* cr = painter;
    cairo_translate(cr, 0, 1);
    cairo_rectangle(cr, 0, 0, n.drawnWidth, n.drawnHeight);
    // cairo_paint fills the whole clip, so without it the gradient would also cover the clear rows
    // above and below the film.
    cairo_clip(cr);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, n.drawnHeight);
    const double grey = 0x2F / 255.0;
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 100 / 255.0, grey, grey, grey);
    cairo_pattern_add_color_stop_rgb(gradient, 150 / 255.0, grey, grey, grey);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 0);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    // The context keeps its own reference to the pattern, so this gives up only the one held here.
    cairo_pattern_destroy(gradient);
    // With this operator the fill below erases to transparent whatever the source colour is. The
    // rectangles are collected in one path and cleared by a single fill.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    const int bottomRowY = n.drawnHeight - n.holeDistanceFromBorder - n.holesHeight;
    for (int i = 0; i < n.totalHolesCount; ++i) {
        cairo_rectangle(cr, i * n.oneHoleAndDistanceWidth, n.holeDistanceFromBorder, n.holesWidth, n.holesHeight);
        cairo_rectangle(cr, i * n.oneHoleAndDistanceWidth, bottomRowY, n.holesWidth, n.holesHeight);
    }
    cairo_fill(cr);
    return bitmap;
}

// The film is drawn row by row from one painted column; its pixels are Cairo's own.
TEST(NegativeTextureTest, PixelsMatchTheFilmPaintedWhole) {
    // The first entry names the tuple type and the braces after it are converted to it. A 0 stands
    // for the height or maximum that the case does not use.
    for (auto [width, height, maxHeight] : {std::tuple{1.3 * 540, 227.0, 0.0}, {1080.0, 0.0, 0.75 * 1920},
                                            {1.3 * 1080, 384.0, 0.0}, {3.0, 2.0, 0.0}}) {
        NegativeTexture negative(width, height, maxHeight);
        runtime::Bitmap expected = paintedByCairo(negative);
        const runtime::Bitmap& drawn = negative.bitmap();
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        ASSERT_EQ(drawn.width(), expected.width());
        ASSERT_EQ(drawn.height(), expected.height());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            // Rows are located by each bitmap's own stride, and only width × 4 bytes are compared,
            // so padding at the end of a row plays no part. Each row that differs adds one.
            differing += std::memcmp(drawn.data() + std::ptrdiff_t(y) * drawn.stride(),
                                     expected.data() + std::ptrdiff_t(y) * expected.stride(),
                                     std::size_t(drawn.width()) * 4) != 0;
        }
        EXPECT_EQ(differing, 0) << "rows that differ";
    }
}

TEST(CornerBandTest, TopRowTransparentTheRestTranslucentWhite) {
    Constants::initSizeConstants(540, 960);
    runtime::Bitmap band = CornerBandTexture::drawBand();
    // The band takes its size from these constants. They are reset before the first assertion, so
    // a failure cannot leave them set for later tests.
    Constants::reset();
    ASSERT_EQ(band.width(), 10);
    // 540 × tan(0.1) is about 54.18, so the band is 54 rows high.
    ASSERT_EQ(band.height(), int(540 * std::tan(0.1)));
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(band.getPixel(x, 0), 0u);
        // The colour channels read back as full white beside an alpha of 0xBB, so getPixel returns
        // them without the alpha multiplied in.
        EXPECT_EQ(band.getPixel(x, 1), 0xBBFFFFFFu);
        EXPECT_EQ(band.getPixel(x, band.height() - 1), 0xBBFFFFFFu);
    }
}

TEST(SmoothQuadTest, TextureHasAOnePixelMargin) {
    SmoothQuad quad = SmoothQuad::generateSmoothQuad(30, 12, 0xFFFFFF);
    // The quad remembers the size that was asked for, while its texture is two pixels larger each
    // way: 30 by 12 becomes 32 by 14.
    EXPECT_EQ(quad.specifiedWidth, 30);
    EXPECT_EQ(quad.specifiedHeight, 12);
    EXPECT_EQ(quad.texture->width(), 32);
    EXPECT_EQ(quad.texture->height(), 14);
}

}  // namespace
}  // namespace halvane
