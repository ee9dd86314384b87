#pragma once

#include <cstdint>

namespace halvane::runtime {

// SDL draws with straight alpha; Cairo bitmaps hold premultiplied pixels. Both are 0xAARRGGBB words.
std::uint32_t straightFromPremultiplied(std::uint32_t pixel);
std::uint32_t premultipliedFromStraight(std::uint32_t pixel);

// Whether every pixel of the rows has full alpha (then premultiplied and straight are the same).
bool isOpaque(const std::uint8_t* source, int sourceStride, int width, int height);

// Converts rows of premultiplied pixels to straight alpha; strides are in bytes.
void copyAsStraightAlpha(const std::uint8_t* source, int sourceStride, std::uint8_t* dest, int destStride,
                         int width, int height);

}  // namespace halvane::runtime
