/*
 * Lays out a fixed string once, in the constructor, and answers measuring and drawing requests
 * from that layout. Pango works in bytes and its own units, so charOffsets turns a character index
 * into a byte offset and pixels converts the results. The gutter is added only on the way out, in
 * charBoundaries and render.
 */
#include "runtime/text/TextField.h"

#include "runtime/text/Fonts.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <vector>

namespace halvane::runtime {
namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};

// PANGO_SCALE units make one pixel; with its value of 1024, 1536 units are 1.5 pixels.
double pixels(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }

}  // namespace

struct TextField::Impl {
    std::string text;
    TextFormat format;
    std::unique_ptr<PangoLayout, LayoutDeleter> layout;
    std::vector<int> charOffsets;  // byte offset of each code point
    PangoRectangle logical{};
};

TextField::TextField(std::string_view text, const TextFormat& format) : impl_(std::make_unique<Impl>()) {
    impl_->text = std::string(text);
    impl_->format = format;
    impl_->layout.reset(Fonts::createLayout(format));
    // Line breaks in the text do not start new lines in this mode, which keeps the field one line
    // high.
    pango_layout_set_single_paragraph_mode(impl_->layout.get(), TRUE);
    pango_layout_set_text(impl_->layout.get(), impl_->text.data(), int(impl_->text.size()));
    pango_layout_get_extents(impl_->layout.get(), nullptr, &impl_->logical);
    for (std::size_t i = 0; i < impl_->text.size(); ++i) {
        // Continuation bytes are skipped, so the size of charOffsets is the length in code points.
        if ((static_cast<unsigned char>(impl_->text[i]) & 0xC0) != 0x80) impl_->charOffsets.push_back(int(i));
    }
}

// These are defaulted here because unique_ptr needs the complete Impl to destroy it. A moved-from
// field has no Impl, so it must be assigned again before its methods are called.
TextField::~TextField() = default;
TextField::TextField(TextField&&) noexcept = default;
TextField& TextField::operator=(TextField&&) noexcept = default;

const std::string& TextField::text() const { return impl_->text; }
std::size_t TextField::length() const { return impl_->charOffsets.size(); }
double TextField::textWidth() const { return pixels(impl_->logical.width); }
double TextField::textHeight() const { return pixels(impl_->logical.height); }

Rectangle TextField::charBoundaries(std::size_t index) const {
    if (index >= impl_->charOffsets.size()) return {};
    PangoRectangle position;
    pango_layout_index_to_pos(impl_->layout.get(), impl_->charOffsets[index], &position);
    // Right-to-left characters report a negative width.
    double x = pixels(std::min(position.x, position.x + position.width));
    return {GUTTER + x, GUTTER + pixels(position.y), std::abs(pixels(position.width)), pixels(position.height)};
}

void TextField::render(Bitmap& target, Point origin) const {
    if (target.isNull()) return;
    BitmapPainter painter(target);
    std::uint32_t rgb = impl_->format.color;
    cairo_set_source_rgb(painter, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    // Pango draws the layout with its top-left corner at the current point, so the gutter has to
    // be added here.
    cairo_move_to(painter, origin.x + GUTTER, origin.y + GUTTER);
    pango_cairo_show_layout(painter, impl_->layout.get());
}

}  // namespace halvane::runtime
