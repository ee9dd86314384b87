#pragma once

#include "runtime/core/Geometry.h"

#include <memory>
#include <string_view>

namespace halvane {

// Measures wrapped text the way a classic multi-line text field sizes itself: the text plus a
// trailing "a" (so trailing spaces and empty last lines count), inside the field's 2-pixel gutter.
class TextMeasurer {
public:
    static TextMeasurer& instance();
    static void initInstance();
    static bool hasInstance();

    // The field's size: the given width, and the height of the text wrapped inside it.
    runtime::Point measureText(std::string_view text, std::string_view fontName, double fontSize,
                               double width) const;

    // Sets Constants::TEXT_BOX_LINE_HEIGHT from "Tj" in the text-box font. Call right after
    // Constants::initSizeConstants.
    static void initTextBoxLineHeight();
};

}  // namespace halvane
