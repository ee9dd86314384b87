/*
 * Converts 32-bit pixels between premultiplied and straight alpha, and tests whether rows are
 * fully opaque. The row functions step from row to row by a byte stride but read each row as
 * 32-bit words, so a stride may include padding, and rows must be aligned for such words.
 */
#include "runtime/pixels/PixelConversion.h"

#include <algorithm>
#include <cstring>

namespace halvane::runtime {

std::uint32_t straightFromPremultiplied(std::uint32_t pixel) {
    std::uint32_t a = pixel >> 24;
    if (a == 255) return pixel;
    // A fully transparent pixel becomes 0, which also keeps the division below from dividing by
    // zero.
    if (a == 0) return 0;
    // Adding a / 2 rounds to nearest: alpha 128 with channel 64 gives (16320 + 64) / 128 = 128.
    // The cap matters when a channel exceeds its alpha, as the result would spill into the
    // neighbouring byte.
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((pixel >> 16) & 0xFF) << 16) | (channel((pixel >> 8) & 0xFF) << 8) |
           channel(pixel & 0xFF);
}

std::uint32_t premultipliedFromStraight(std::uint32_t pixel) {
    std::uint32_t a = pixel >> 24;
    if (a == 255) return pixel;
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((pixel >> 16) & 0xFF) << 16) | (channel((pixel >> 8) & 0xFF) << 8) |
           channel(pixel & 0xFF);
}

bool isOpaque(const std::uint8_t* source, int sourceStride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source + std::ptrdiff_t(y) * sourceStride);
        // And-ing the words keeps the alpha byte full only if every one is; no branch per pixel.
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x) all &= in[x];
        if ((all >> 24) != 0xFF) return false;
    }
    // Zero rows or zero width also end here and count as opaque.
    return true;
}

void copyAsStraightAlpha(const std::uint8_t* source, int sourceStride, std::uint8_t* dest, int destStride,
                         int width, int height) {
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source + std::ptrdiff_t(y) * sourceStride);
        auto* out = reinterpret_cast<std::uint32_t*>(dest + std::ptrdiff_t(y) * destStride);
        for (int x = 0; x < width; ++x) out[x] = straightFromPremultiplied(in[x]);
    }
}

}  // namespace halvane::runtime
