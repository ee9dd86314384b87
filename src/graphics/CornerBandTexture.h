#pragma once

#include "runtime/pixels/Bitmap.h"
#include "runtime/textures/Texture.h"

#include <memory>

namespace halvane {

// The translucent band of the corner back button: 10 pixels wide, Constants::CORNER_BACK_BUTTON_HEIGHT
// high, white at alpha 0xBB below a transparent top row. The button stretches and tilts it.
class CornerBandTexture {
public:
    static runtime::Bitmap drawBand();
    // The band as a texture without mipmaps; the image repository holds the one the app shows.
    static std::shared_ptr<runtime::Texture> buildTexture();
};

}  // namespace halvane
