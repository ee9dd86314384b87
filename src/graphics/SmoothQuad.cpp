/*
 * Builds a solid rectangle texture by copying an opaque bitmap into a larger one.
 */
#include "graphics/SmoothQuad.h"

#include "runtime/pixels/Bitmap.h"

namespace halvane {

SmoothQuad SmoothQuad::generateSmoothQuad(int width, int height, std::uint32_t color) {
    runtime::Bitmap framed(width + 2, height + 2);
    {
        // Masking drops the top byte of color; alpha is then forced to opaque.
        runtime::Bitmap solid(width, height, 0xFF000000u | (color & 0xFFFFFF));
        framed.copyPixels(solid, {0, 0, double(width), double(height)}, {1, 1});
    }
    return SmoothQuad(width, height, runtime::Texture::fromBitmap(framed, false));
}

}  // namespace halvane
