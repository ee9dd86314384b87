#pragma once

#include <cstdint>

namespace halvane::runtime {

// Counts changes to what the window would show (a display object, a texture's pixels, the
// renderer's layers), so the loop can skip frames that would draw the same picture. Anything that
// changes a picture marks it, whichever layer it lives in.
class DisplayGeneration {
public:
    static std::uint64_t current();
    static void mark();
};

}  // namespace halvane::runtime
