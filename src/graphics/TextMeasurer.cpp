/*
 * Measures the height text takes in a text field of a given width, gutters included, and derives
 * the text box line height from it.
 */
#include "graphics/TextMeasurer.h"

#include "app/Constants.h"
#include "runtime/core/AppContext.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextLayout.h"

#include <string>

namespace halvane {

TextMeasurer& TextMeasurer::instance() { return runtime::AppContext::current().get<TextMeasurer>(); }

void TextMeasurer::initInstance() { runtime::AppContext::current().set(std::make_shared<TextMeasurer>()); }

bool TextMeasurer::hasInstance() { return runtime::AppContext::current().find<TextMeasurer>() != nullptr; }

runtime::Point TextMeasurer::measureText(std::string_view text, std::string_view fontName, double fontSize,
                                         double width) const {
    runtime::TextFormat format;
    format.font = std::string(fontName);
    format.size = fontSize;
    const double gutters = 2 * runtime::TextField::GUTTER;
    // The added letter gives empty text, or text ending in a newline, a last line to measure. The
    // width stays at least 1 even when the gutters use it all up.
    runtime::TextLayout layout(std::string(text) + "a", format, std::max(1.0, width - gutters));
    return {width, layout.height() + gutters};
}

void TextMeasurer::initTextBoxLineHeight() {
    // Two letters in a width of 1000 stay on one line, so the height is one line plus gutters.
    runtime::Point size = instance().measureText("Tj", Constants::TEXT_BOX_FONT_NAME,
                                                 Constants::applyScreenSize(Constants::TEXT_BOX_FONT_SIZE), 1000);
    Constants::TEXT_BOX_LINE_HEIGHT = static_cast<int>(size.y);
}

}  // namespace halvane
