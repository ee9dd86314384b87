#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/text/TextFormat.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {

// Plain text (no markup) laid out in one format and broken into lines no wider than a width.
// Lines stack without gaps: each starts where the previous one's height ends. Coordinates are
// pixels from the layout's top-left corner.
class TextLayout {
public:
    struct Line {
        std::size_t start = 0;   // byte offset of the line's text
        std::size_t length = 0;  // bytes
        double x = 0;            // left edge (alignment within the wrapping width)
        double top = 0;
        double ascent = 0;       // top to baseline
        double height = 0;       // ascent + descent + the format's leading
        double width = 0;
        double baseline() const { return top + ascent; }
    };

    // Which font draws a run of the text: fallback fonts show up here.
    struct FontRun {
        std::size_t start = 0;
        std::size_t length = 0;
        std::string family;
        std::filesystem::path file;
    };

    // wrapWidth <= 0 breaks only at line feeds.
    TextLayout(std::string_view text, const TextFormat& format, double wrapWidth = 0);
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    const std::string& text() const;
    const TextFormat& format() const;
    const std::vector<Line>& lines() const;
    // The widest line and the sum of the line heights.
    double width() const;
    double height() const;
    // Where the glyphs actually paint, relative to the layout's top-left.
    Rectangle inkBounds() const;
    std::vector<FontRun> fontRuns() const;

    // Draws every line at its own place, the layout's top-left at origin, in the format's colour.
    void render(Bitmap& target, Point origin = {}) const;
    // Draws line i with its left edge at origins[i].x and its baseline at origins[i].y; lines
    // without an origin are not drawn.
    void renderLines(Bitmap& target, const std::vector<Point>& origins) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace halvane::runtime
