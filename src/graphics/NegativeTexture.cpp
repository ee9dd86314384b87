#include "graphics/NegativeTexture.h"

#include "app/Constants.h"

#include <algorithm>
#include <cmath>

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
    {
        runtime::BitmapPainter painter(negativeBitmapData_);
        cairo_t* cr = painter;
        cairo_translate(cr, 0, 1);
        // The gradient and the holes form one layer: the holes erase the gradient to transparency.
        cairo_push_group(cr);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, drawnHeight);
        const double grey = 0x2F / 255.0;
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgb(gradient, 100 / 255.0, grey, grey, grey);
        cairo_pattern_add_color_stop_rgb(gradient, 150 / 255.0, grey, grey, grey);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 0);
        cairo_set_source(cr, gradient);
        cairo_rectangle(cr, 0, 0, drawnWidth, drawnHeight);
        cairo_fill(cr);
        cairo_pattern_destroy(gradient);

        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        const int bottomRowY = drawnHeight - holeDistanceFromBorder - holesHeight;
        for (int i = 0; i < totalHolesCount; ++i) {
            const int x = i * oneHoleAndDistanceWidth;
            cairo_rectangle(cr, x, holeDistanceFromBorder, holesWidth, holesHeight);
            cairo_rectangle(cr, x, bottomRowY, holesWidth, holesHeight);
        }
        cairo_fill(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint(cr);
    }
    texture = runtime::Texture::fromBitmap(negativeBitmapData_, true);
}

}  // namespace halvane
