#pragma once

#include "runtime/display/RenderSupport.h"
#include "runtime/pixels/Bitmap.h"

namespace halvane::runtime {

// The glow of a layer under the layer itself: the layer's alpha, blurred by blurX × blurY pixels
// (two box passes, close to a Gaussian), scaled by strength, in the filter's colour and alpha.
// Both bitmaps are premultiplied and of the same size; the layer should leave room for the blur.
Bitmap composeGlow(const Bitmap& layer, const GlowFilter& filter);

}  // namespace halvane::runtime
