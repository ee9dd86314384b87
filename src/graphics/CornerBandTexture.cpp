/*
 * Paints the corner button's band in memory and uploads it, so no picture file is needed.
 */
#include "graphics/CornerBandTexture.h"

#include "app/Constants.h"

#include <algorithm>

namespace halvane {

runtime::Bitmap CornerBandTexture::drawBand() {
    // A configured height of 0 still gives a bitmap one row high.
    runtime::Bitmap band(10, std::max(1, Constants::CORNER_BACK_BUTTON_HEIGHT));
    band.fillRect({0, 1, 10, double(band.height() - 1)}, 0xBBFFFFFF);
    return band;
}

std::shared_ptr<runtime::Texture> CornerBandTexture::buildTexture() {
    return runtime::Texture::fromBitmap(drawBand(), false);
}

}  // namespace halvane
