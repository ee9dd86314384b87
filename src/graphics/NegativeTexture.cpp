#include "graphics/NegativeTexture.h"

#include "app/Constants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace halvane {
namespace {
constexpr double MINIMUM_BORDER_RATIO = 0.02;
}

NegativeTexture::NegativeTexture(double width, double height, double maxHeight) {
    double ratio = Constants::STRIP_HEIGHT_TO_STRIP_BORDER_RATIO;
    if (height <= 0) height = width / (1 - 2 * ratio);
    if (maxHeight > 0 && height > maxHeight) {
        ratio = std::max(MINIMUM_BORDER_RATIO, 0.5 - width / (2 * maxHeight));
        height = width / (1 - 2 * ratio);
    }
    borderRatio = ratio;
    borderHeight = int(height * ratio);
    distanceBetweenPhotos = int(height * Constants::STRIP_HEIGHT_TO_DISTANCE_BETWEEN_PHOTOS_RATIO);
    holesHeight = int(borderHeight * Constants::STRIP_BORDER_TO_HOLES_HEIGHT_RATIO);
    holesWidth = int(holesHeight * Constants::STRIP_HOLES_HEIGHT_TO_HOLES_WIDTH_RATIO);
    distanceBetweenHoles = int(holesWidth * Constants::STRIP_HOLES_WIDTH_TO_DISTANCE_BETWEEN_HOLES_RATIO);
    holeDistanceFromBorder = int((borderHeight - holesHeight) * 0.5);
    oneHoleAndDistanceWidth = holesWidth + distanceBetweenHoles;
    // A degenerate (tiny) negative still gets one pitch, so the arithmetic below stays defined.
    oneHoleAndDistanceWidth = std::max(1, oneHoleAndDistanceWidth);
    totalHolesCount = int(std::ceil(width / oneHoleAndDistanceWidth));
    drawnWidth = totalHolesCount * oneHoleAndDistanceWidth;
    // Whole rows, so the transparent rows above and below stay fully transparent.
    drawnHeight = int(height);
    draw();
}

void NegativeTexture::draw() {
    negativeBitmapData_ = runtime::Bitmap(drawnWidth, drawnHeight + 2);
    if (negativeBitmapData_.isNull()) return;
    // The gradient runs down only, so Cairo draws one column of it and every row repeats that
    // column's pixel: the same pixels for a fraction of the work on a screen-wide film.
    runtime::Bitmap column(1, drawnHeight);
    if (column.isNull()) return;
    {
        runtime::BitmapPainter painter(column);
        cairo_t* cr = painter;
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, drawnHeight);
        const double grey = 0x2F / 255.0;
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgb(gradient, 100 / 255.0, grey, grey, grey);
        cairo_pattern_add_color_stop_rgb(gradient, 150 / 255.0, grey, grey, grey);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 0);
        cairo_set_source(cr, gradient);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
    }
    auto rowOf = [](runtime::Bitmap& bitmap, int y) {
        return reinterpret_cast<std::uint32_t*>(bitmap.data() + std::ptrdiff_t(y) * bitmap.stride());
    };
    for (int y = 0; y < drawnHeight; ++y) std::fill_n(rowOf(negativeBitmapData_, y + 1), drawnWidth, rowOf(column, y)[0]);

    // The holes are cut to transparency, within the drawing.
    auto cutRow = [&](int top) {
        const int from = std::max(0, top), to = std::min(drawnHeight, top + holesHeight);
        for (int y = from; y < to; ++y) {
            std::uint32_t* row = rowOf(negativeBitmapData_, y + 1);
            for (int i = 0; i < totalHolesCount; ++i) {
                const int x = i * oneHoleAndDistanceWidth;
                const int left = std::clamp(x, 0, drawnWidth), right = std::clamp(x + holesWidth, 0, drawnWidth);
                std::fill(row + left, row + right, 0u);
            }
        }
    };
    cutRow(holeDistanceFromBorder);
    cutRow(drawnHeight - holeDistanceFromBorder - holesHeight);
    negativeBitmapData_.markDirty();
    texture = runtime::Texture::fromBitmap(negativeBitmapData_, true);
}

}  // namespace halvane
