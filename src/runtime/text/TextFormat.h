#pragma once

#include <cstdint>
#include <string>

namespace halvane::runtime {

// How a run of text looks: an app font name (see Fonts) or any system family, a size in pixels,
// a colour 0xRRGGBB.
struct TextFormat {
    enum class Align { Left, Center, Right };

    std::string font = "Halvane";
    double size = 12;
    std::uint32_t color = 0x000000;
    bool bold = false;
    Align align = Align::Left;
    // Extra pixels between lines.
    double leading = 0;

    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

}  // namespace halvane::runtime
