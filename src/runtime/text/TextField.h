#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/text/TextFormat.h"

#include <memory>
#include <string>
#include <string_view>

namespace halvane::runtime {

// A classic one-line text field sized to its text: the text sits inside a 2-pixel gutter, so the
// field is 4 pixels wider and taller than the text. Characters are counted in code points.
class TextField {
public:
    static constexpr double GUTTER = 2;

    TextField(std::string_view text, const TextFormat& format);
    ~TextField();
    TextField(TextField&&) noexcept;
    TextField& operator=(TextField&&) noexcept;

    const std::string& text() const;
    std::size_t length() const;
    double textWidth() const;
    double textHeight() const;
    double width() const { return textWidth() + 2 * GUTTER; }
    double height() const { return textHeight() + 2 * GUTTER; }
    // The cell of the character in field coordinates: its advance wide, the line high. Empty
    // for an index past the end.
    Rectangle charBoundaries(std::size_t index) const;

    // Draws the field with its top-left corner at origin, in the format's colour.
    void render(Bitmap& target, Point origin = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace halvane::runtime
