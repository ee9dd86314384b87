#pragma once

#include "runtime/core/Geometry.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace halvane::runtime {

// CPU pixels: a Cairo ARGB32 image surface (premultiplied alpha, native-endian 0xAARRGGBB words).
// Colours in this API are unpremultiplied 0xAARRGGBB. Moves cheaply; copies are explicit (clone).
class Bitmap {
public:
    Bitmap() = default;
    // A bitmap of the size, every pixel set to argb (transparent black by default).
    Bitmap(int width, int height, std::uint32_t argb = 0);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    Bitmap clone() const;
    // Reads a PNG file; an empty bitmap when it cannot be read.
    static Bitmap loadPNG(const std::filesystem::path& path);

    bool isNull() const { return !surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const;
    std::size_t bytes() const { return static_cast<std::size_t>(stride()) * static_cast<std::size_t>(height_); }

    // Raw premultiplied pixels. Call markDirty() after writing through data() so Cairo sees it.
    std::uint8_t* data();
    const std::uint8_t* data() const;
    void markDirty();
    cairo_surface_t* surface() const { return surface_.get(); }

    std::uint32_t getPixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t argb);
    // Replaces the pixels of the rectangle (no blending) with argb.
    void fillRect(const Rectangle& rect, std::uint32_t argb);
    void fill(std::uint32_t argb) { fillRect({0, 0, double(width_), double(height_)}, argb); }
    // Replaces the pixels at dest with the source rectangle's (no blending).
    void copyPixels(const Bitmap& source, const Rectangle& sourceRect, Point dest);
    // Draws the source through the matrix, blended over this bitmap.
    void draw(const Bitmap& source, const Matrix& matrix, bool smoothing = true, double alpha = 1.0);

    bool savePNG(const std::filesystem::path& path) const;

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
    int width_ = 0;
    int height_ = 0;
};

// A Cairo drawing context on a bitmap for vector work (gradients, paths, erasing with
// CAIRO_OPERATOR_CLEAR, groups as layers). Flushes into the bitmap when it goes away.
class BitmapPainter {
public:
    explicit BitmapPainter(Bitmap& bitmap);
    ~BitmapPainter();
    BitmapPainter(const BitmapPainter&) = delete;
    BitmapPainter& operator=(const BitmapPainter&) = delete;
    cairo_t* cr() const { return cr_; }
    operator cairo_t*() const { return cr_; }
    // Sets the source colour from unpremultiplied 0xAARRGGBB.
    void setColor(std::uint32_t argb);

private:
    Bitmap& bitmap_;
    cairo_t* cr_;
};

}  // namespace halvane::runtime
