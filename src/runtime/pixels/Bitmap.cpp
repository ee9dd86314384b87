/*
 * Wraps a Cairo image surface with pixel access, fills, copies, matrix drawing and PNG files.
 * Colours enter and leave unpremultiplied, while the surface holds premultiplied words, so
 * getPixel and setPixel convert between the two. Drawing methods make a short-lived Cairo context
 * and flush the surface afterwards, so direct reads see the result. Direct writes go the other way
 * and need markDirty.
 */
#include "runtime/pixels/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace halvane::runtime {
namespace {

// Adding 127 rounds to nearest: 0x80FF0000 has alpha 128, and (255 * 128 + 127) / 255 is 128,
// giving 0x80800000. Low alpha loses colour for good: at alpha 1 a channel of 100 becomes 0.
std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) |
           channel(argb & 0xFF);
}

std::uint32_t unpremultiply(std::uint32_t pixel) {
    std::uint32_t a = pixel >> 24;
    if (a == 0) return 0;
    // A channel larger than its alpha would come out above 255 and spill into the next one, hence
    // the cap.
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((pixel >> 16) & 0xFF) << 16) | (channel((pixel >> 8) & 0xFF) << 8) |
           channel(pixel & 0xFF);
}

void setSourceColor(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

}  // namespace

// Negative sides count as 0. The surface is at least 1 x 1, so a zero-sized bitmap is not null,
// yet its width, height and bytes() stay 0.
Bitmap::Bitmap(int width, int height, std::uint32_t argb)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width_), std::max(1, height_)));
    // Cairo reports failure through an error surface, not a null pointer; dropping it is what
    // makes isNull() true.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        surface_.reset();
        width_ = height_ = 0;
        return;
    }
    if (argb != 0) {
        fill(argb);
    }  // a new Cairo surface is already transparent black
}

Bitmap Bitmap::clone() const {
    if (isNull()) return {};
    Bitmap copy(width_, height_);
    if (copy.isNull()) return {};
    cairo_surface_flush(surface_.get());
    // Both surfaces have the same format and width, hence the same stride, so one block copy
    // covers all rows.
    std::memcpy(copy.data(), data(), bytes());
    copy.markDirty();
    return copy;
}

Bitmap Bitmap::loadPNG(const std::filesystem::path& path) {
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
        // An error surface is still an object to be released.
        cairo_surface_destroy(loaded);
        return {};
    }
    int w = cairo_image_surface_get_width(loaded);
    int h = cairo_image_surface_get_height(loaded);
    // Cairo may load a PNG in another pixel format, such as one without alpha. Painting it into a
    // new ARGB32 surface gives the layout the pixel methods count on.
    Bitmap bitmap(w, h);
    if (!bitmap.isNull()) {
        cairo_t* cr = cairo_create(bitmap.surface());
        cairo_set_source_surface(cr, loaded, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(bitmap.surface());
    }
    cairo_surface_destroy(loaded);
    return bitmap;
}

int Bitmap::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_.get()) : 0; }

// Flushing first completes pending Cairo drawing before the pixels are touched. The pointer lasts
// as long as the surface, so it must not be kept past a move or the bitmap's end.
std::uint8_t* Bitmap::data() {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

const std::uint8_t* Bitmap::data() const {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

void Bitmap::markDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_.get());
}

// Outside the bitmap the answer is 0, the same as for a fully transparent pixel.
std::uint32_t Bitmap::getPixel(int x, int y) const {
    if (isNull() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    auto* row = reinterpret_cast<const std::uint32_t*>(data() + static_cast<std::size_t>(y) * stride());
    return unpremultiply(row[x]);
}

void Bitmap::setPixel(int x, int y, std::uint32_t argb) {
    if (isNull() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    auto* row = reinterpret_cast<std::uint32_t*>(data() + static_cast<std::size_t>(y) * stride());
    row[x] = premultiply(argb);
    markDirty();
}

void Bitmap::fillRect(const Rectangle& rect, std::uint32_t argb) {
    if (isNull()) return;
    cairo_t* cr = cairo_create(surface_.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setSourceColor(cr, argb);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_.get());
}

void Bitmap::copyPixels(const Bitmap& source, const Rectangle& sourceRect, Point dest) {
    if (isNull() || source.isNull()) return;
    cairo_t* cr = cairo_create(surface_.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, dest.x, dest.y, sourceRect.width, sourceRect.height);
    cairo_clip(cr);
    // Places the source so that the corner of sourceRect lands on dest: with sourceRect at (10,
    // 20) and dest (3, 4) the source starts at (-7, -16). Parts of the rectangle beyond the source
    // become transparent.
    cairo_set_source_surface(cr, source.surface(), dest.x - sourceRect.x, dest.y - sourceRect.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_.get());
}

void Bitmap::draw(const Bitmap& source, const Matrix& m, bool smoothing, double alpha) {
    if (isNull() || source.isNull()) return;
    cairo_t* cr = cairo_create(surface_.get());
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
    // Must come before the source and clip are set, since both are taken in the coordinates in
    // force at that moment: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
    cairo_transform(cr, &matrix);
    cairo_set_source_surface(cr, source.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, source.width(), source.height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_destroy(cr);
    cairo_surface_flush(surface_.get());
}

bool Bitmap::savePNG(const std::filesystem::path& path) const {
    if (isNull()) return false;
    return cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Keeps a reference, so the bitmap has to outlive the painter.
BitmapPainter::BitmapPainter(Bitmap& bitmap) : bitmap_(bitmap), cr_(cairo_create(bitmap.surface())) {}

BitmapPainter::~BitmapPainter() {
    // The context goes first, so that the flush comes after the last drawing.
    cairo_destroy(cr_);
    if (bitmap_.surface()) cairo_surface_flush(bitmap_.surface());
}

void BitmapPainter::setColor(std::uint32_t argb) { setSourceColor(cr_, argb); }

}  // namespace halvane::runtime
