#pragma once

#include "runtime/pixels/Bitmap.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvane::runtime::blurhash {

// What a blurhash says: its grid of components and its average colour (0xRRGGBB, the DC term).
struct Header {
    int componentsX = 0;
    int componentsY = 0;
    std::uint32_t averageColor = 0;
};

// None for a text that is no blurhash (a character outside base 83, a length that does not match
// its grid of components).
std::optional<Header> readHeader(std::string_view hash);

// The picture a blurhash stands for, at the size asked (both sides 1 to 256); an opaque bitmap, or
// an empty one for a text that is no blurhash. The same hash gives the same pixels every time.
Bitmap decode(std::string_view hash, int width, int height, double punch = 1.0);

}  // namespace halvane::runtime::blurhash
