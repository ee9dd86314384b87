/*
 * Builds a glow from a layer's alpha and puts the layer on top of it in a new bitmap. composeGlow
 * copies the alpha into a plane of floats, blurs it in place with boxBlur, then mixes the coloured
 * result with the original pixels. Pixels are read as 32-bit values with alpha in the top byte,
 * followed by red, green and blue.
 */
#include "runtime/display/Glow.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvane::runtime {
namespace {

// One box pass over lines of values; samples outside the line count as 0.
void boxBlur(std::vector<float>& values, int width, int height, int radius, bool horizontal) {
    // A radius of 0 leaves the values as they are.
    if (radius <= 0) return;
    int length = horizontal ? width : height;
    int lines = horizontal ? height : width;
    // The distance between neighbours on a line: 1 along a row, a whole row width down a column.
    std::ptrdiff_t step = horizontal ? 1 : width;
    std::vector<float> line(static_cast<std::size_t>(length));
    float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float* start = values.data() + (horizontal ? std::ptrdiff_t(l) * width : l);
        // Works from a copy, because the results overwrite inputs that the sliding window still
        // has to subtract.
        for (int i = 0; i < length; ++i) line[std::size_t(i)] = start[i * step];
        float sum = 0;
        // Starts with the half of the window that lies inside the line for position 0.
        for (int i = 0; i <= std::min(radius, length - 1); ++i) sum += line[std::size_t(i)];
        for (int i = 0; i < length; ++i) {
            start[i * step] = sum * scale;
            int enter = i + radius + 1, leave = i - radius;
            if (enter < length) sum += line[std::size_t(enter)];
            if (leave >= 0) sum -= line[std::size_t(leave)];
        }
    }
}

}  // namespace

Bitmap composeGlow(const Bitmap& layer, const GlowFilter& filter) {
    int width = layer.width(), height = layer.height();
    Bitmap out(width, height);
    if (out.isNull()) return out;

    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, which counts bytes and need not equal the width in pixels
        // times four.
        const auto* row = reinterpret_cast<const std::uint32_t*>(layer.data() + std::ptrdiff_t(y) * layer.stride());
        for (int x = 0; x < width; ++x) alpha[std::size_t(y) * width + x] = float(row[x] >> 24) / 255.0f;
    }
    // Half the blur size becomes the radius: a blurX of 4 gives 2, a window of 5 pixels.
    int radiusX = int(std::lround(filter.blurX / 2)), radiusY = int(std::lround(filter.blurY / 2));
    for (int pass = 0; pass < 2; ++pass) {
        boxBlur(alpha, width, height, radiusX, true);
        boxBlur(alpha, width, height, radiusY, false);
    }

    float glowAlpha = float(std::clamp(filter.alpha, 0.0, 1.0));
    float red = float((filter.color >> 16) & 0xFF), green = float((filter.color >> 8) & 0xFF),
          blue = float(filter.color & 0xFF);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(layer.data() + std::ptrdiff_t(y) * layer.stride());
        auto* dest = reinterpret_cast<std::uint32_t*>(out.data() + std::ptrdiff_t(y) * out.stride());
        for (int x = 0; x < width; ++x) {
            // Strength is capped before the filter's alpha applies: 0.4 at strength 3 is held at
            // 1, and an alpha of 0.5 then gives 0.5.
            float g = std::min(1.0f, alpha[std::size_t(y) * width + x] * float(filter.strength)) * glowAlpha;
            std::uint32_t src = in[x];
            // The share of glow that shows through: none under an opaque pixel, all of it under a
            // transparent one.
            float keep = 1.0f - float(src >> 24) / 255.0f;  // content over glow, premultiplied
            auto mix = [&](int shift, float glowChannel) {
                float value = float((src >> shift) & 0xFF) + glowChannel * g * keep;
                // Adding 0.5 rounds to nearest, and the cap keeps a channel from spilling into the
                // next one.
                return std::uint32_t(std::min(255.0f, value + 0.5f)) << shift;
            };
            float a = float(src >> 24) + 255.0f * g * keep;
            dest[x] = (std::uint32_t(std::min(255.0f, a + 0.5f)) << 24) | mix(16, red) | mix(8, green) | mix(0, blue);
        }
    }
    out.markDirty();
    return out;
}

}  // namespace halvane::runtime
