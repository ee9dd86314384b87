/*
 * Lays a text out with Pango once, in the constructor, and keeps each line's metrics in pixels
 * beside the Pango layout. Later queries and drawing walk that same layout in the same order, so
 * line i of Pango is entry i of the stored lines. Vertical places come from the stored lines,
 * whose heights include the leading added here, so drawing hands Pango one line at a time with its
 * own baseline.
 */
#include "runtime/text/TextLayout.h"

#include "runtime/text/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>

namespace halvane::runtime {
namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};

// Pango counts 1024 units to a pixel, so 1536 units give 1.5.
double pixels(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }

// Takes 0xRRGGBB and scales each byte to cairo's range of 0 to 1: 0xFF8000 becomes 1.0, 0.502 and
// 0.0.
void setColor(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

}  // namespace

struct TextLayout::Impl {
    std::string text;
    TextFormat format;
    std::unique_ptr<PangoLayout, LayoutDeleter> layout;
    std::vector<Line> lines;
    double width = 0;
    double height = 0;
};

TextLayout::TextLayout(std::string_view text, const TextFormat& format, double wrapWidth)
    : impl_(std::make_unique<Impl>()) {
    impl_->text = std::string(text);
    impl_->format = format;
    impl_->layout.reset(Fonts::createLayout(format));
    PangoLayout* layout = impl_->layout.get();
    // Without a positive width Pango's default stays, which never wraps. The width is handed over
    // in Pango units: 120.5 pixels become 123392.
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, int(wrapWidth * PANGO_SCALE));
        // A word wider than the width is broken between characters rather than overflowing.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, impl_->text.data(), int(impl_->text.size()));

    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    double top = 0;
    // Pango gives even an empty text one line, so the body may run before the first test and the
    // list of lines is never empty.
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        PangoLayoutLine* pangoLine = pango_layout_iter_get_line_readonly(iter);
        Line line;
        line.start = std::size_t(pangoLine->start_index);
        line.length = std::size_t(pangoLine->length);
        line.x = pixels(logical.x);
        line.top = top;
        // Baseline and logical top are both measured from the top of Pango's layout, so their
        // difference is the ascent whichever line this is.
        line.ascent = pixels(pango_layout_iter_get_baseline(iter) - logical.y);
        // The leading goes below each line, the last one included: three lines of 16 pixels with a
        // leading of 4 start at 0, 20 and 40, and the total height is 60.
        line.height = pixels(logical.height) + format.leading;
        line.width = pixels(logical.width);
        top += line.height;
        impl_->width = std::max(impl_->width, line.width);
        impl_->lines.push_back(line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    impl_->height = top;
}

// Defined here because Impl is incomplete in the header. A moved-from layout has no Impl, so it
// may only be destroyed or assigned to.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

const std::string& TextLayout::text() const { return impl_->text; }
const TextFormat& TextLayout::format() const { return impl_->format; }
const std::vector<TextLayout::Line>& TextLayout::lines() const { return impl_->lines; }
double TextLayout::width() const { return impl_->width; }
double TextLayout::height() const { return impl_->height; }

Rectangle TextLayout::inkBounds() const {
    Rectangle bounds;
    PangoLayoutIter* iter = pango_layout_get_iter(impl_->layout.get());
    std::size_t index = 0;
    do {
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, &ink, &logical);
        // Place the ink by our own line stacking, not Pango's.
        const Line& line = impl_->lines[index++];
        // Subtracting Pango's baseline leaves the ink's offset from its own line: with Pango's
        // baseline at 30, ink at 20 and our baseline at 34, the ink lands at 24.
        double baseline = pixels(pango_layout_iter_get_baseline(iter));
        Rectangle lineInk{pixels(ink.x), line.baseline() + pixels(ink.y) - baseline, pixels(ink.width),
                          pixels(ink.height)};
        bounds = bounds.united(lineInk);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bounds;
}

std::vector<TextLayout::FontRun> TextLayout::fontRuns() const {
    std::vector<FontRun> runs;
    PangoLayoutIter* iter = pango_layout_get_iter(impl_->layout.get());
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        // In a do-while loop, continue jumps to the condition, so the iterator still advances past
        // the empty run.
        if (!run) continue;  // end of a line
        FontRun fontRun;
        fontRun.start = std::size_t(run->item->offset);
        fontRun.length = std::size_t(run->item->length);
        PangoFont* font = run->item->analysis.font;
        if (font && PANGO_IS_FC_FONT(font)) {
            FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
            // Fontconfig keeps ownership of the string it returns; it is copied and must not be
            // freed.
            FcChar8* value = nullptr;
            if (FcPatternGetString(pattern, FC_FAMILY, 0, &value) == FcResultMatch) {
                fontRun.family = reinterpret_cast<const char*>(value);
            }
            if (FcPatternGetString(pattern, FC_FILE, 0, &value) == FcResultMatch) {
                fontRun.file = reinterpret_cast<const char*>(value);
            }
        }
        runs.push_back(std::move(fontRun));
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return runs;
}

void TextLayout::render(Bitmap& target, Point origin) const {
    std::vector<Point> origins;
    origins.reserve(impl_->lines.size());
    for (const Line& line : impl_->lines) origins.push_back({origin.x + line.x, origin.y + line.baseline()});
    renderLines(target, origins);
}

void TextLayout::renderLines(Bitmap& target, const std::vector<Point>& origins) const {
    if (target.isNull()) return;
    BitmapPainter painter(target);
    cairo_t* cr = painter.cr();
    setColor(cr, impl_->format.color);
    // Lines and origins are walked together and the shorter list ends the drawing. Pango draws a
    // line with its baseline starting at cairo's current point.
    std::size_t i = 0;
    for (GSList* node = pango_layout_get_lines_readonly(impl_->layout.get()); node && i < origins.size();
         node = node->next, ++i) {
        cairo_move_to(cr, origins[i].x, origins[i].y);
        pango_cairo_show_layout_line(cr, static_cast<PangoLayoutLine*>(node->data));
    }
}

}  // namespace halvane::runtime
