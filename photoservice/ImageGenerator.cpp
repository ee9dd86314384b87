/*
 * Draws pictures with cairo from a numeric key, as raw RGB or as JPEG, and builds deliberately
 * broken PNG and JPEG files for trying out decoders. Nothing random goes in: colours and shapes
 * come from mixing the key, so the same key and size draw the same picture, and hashKey turns a
 * text into such a key. The drawing functions fill a cairo surface, which must be flushed before
 * its pixels are read or given to SDL for encoding. The PNG builders share appendChunk for lengths
 * and checksums. Sizes out of range and failed drawing or encoding give an empty result.
 */
#include "photoservice/ImageGenerator.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace halvane::photoservice {

namespace {

struct Rgb {
    double r, g, b;
};

// Turns the hue into one of six sectors of 60 degrees, with x as the rising or falling channel.
// For bits = 90 the hue is 1.5 and x is 0.5, so case 1 gives (0.5, 1, 0).
Rgb hueColour(std::uint64_t bits, double lightness) {
    double hue = static_cast<double>(bits % 360) / 60.0;
    double x = 1 - std::fabs(std::fmod(hue, 2) - 1);
    Rgb c{0, 0, 0};
    switch (static_cast<int>(hue)) {
        case 0: c = {1, x, 0}; break;
        case 1: c = {x, 1, 0}; break;
        case 2: c = {0, 1, x}; break;
        case 3: c = {0, x, 1}; break;
        case 4: c = {x, 0, 1}; break;
        default: c = {1, 0, x}; break;
    }
    // Blends towards a dark grey of 0.2. At lightness 0.5, (0.5, 1, 0) becomes (0.35, 0.6, 0.1).
    return {c.r * lightness + (1 - lightness) * 0.2, c.g * lightness + (1 - lightness) * 0.2,
            c.b * lightness + (1 - lightness) * 0.2};
}

// The finishing step of SplitMix64. Neighbouring keys come out far apart, so key and key + 1 can
// serve as separate sources, and no two inputs share a result. Products wrap at 64 bits, as
// intended for unsigned values.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void drawPhoto(cairo_t* cr, int width, int height, std::uint64_t key) {
    auto top = hueColour(mix(key), 0.9);
    auto bottom = hueColour(mix(key + 1), 0.5);
    // Ends at 30% of the width, not straight below the start, so the colours run at a slant.
    auto* gradient = cairo_pattern_create_linear(0, 0, width * 0.3, height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);

    // Shapes are placed in proportion to the size, so every rendition shows the same picture.
    int shapes = 3 + static_cast<int>(mix(key + 2) % 4);
    for (int i = 0; i < shapes; ++i) {
        // Each shape gets its own bits, and different parts of them choose colour, place, size and
        // form. Changing this formula changes every picture drawn so far for a key.
        std::uint64_t bits = mix(key * 31 + static_cast<std::uint64_t>(i) + 7);
        auto colour = hueColour(bits >> 8, 0.8);
        double x = static_cast<double>(bits % 1000) / 1000.0 * width;
        double y = static_cast<double>((bits >> 20) % 1000) / 1000.0 * height;
        // Between 0.08 and 0.279 of the width. The height plays no part, so circles stay round.
        double radius = (0.08 + static_cast<double>((bits >> 40) % 200) / 1000.0) * width;
        cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, 0.65);
        if (bits & 1) {
            cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
        } else {
            cairo_rectangle(cr, x - radius, y - radius * 0.6, radius * 2, radius * 1.2);
        }
        cairo_fill(cr);
    }
    // Drawn last, so the dark band over the lowest 22% also covers the shapes.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_rectangle(cr, 0, height * 0.78, width, height * 0.22);
    cairo_fill(cr);
}

void drawProfilePicture(cairo_t* cr, int width, int height, std::uint64_t key) {
    auto background = hueColour(mix(key), 0.7);
    cairo_set_source_rgb(cr, background.r, background.g, background.b);
    cairo_paint(cr);
    auto person = hueColour(mix(key + 5), 0.35);
    cairo_set_source_rgb(cr, person.r, person.g, person.b);
    cairo_arc(cr, width * 0.5, height * 0.4, width * 0.2, 0, 2 * M_PI);
    cairo_fill(cr);
    // A unit circle scaled into an ellipse makes the shoulders. At 100 x 100 the centre is (50,
    // 102) and the top edge y = 69, just under the head, which ends at 60; the lower part falls
    // outside the picture. The path keeps its shape after cairo_restore, so filling afterwards is
    // right.
    cairo_save(cr);
    cairo_translate(cr, width * 0.5, height * 1.02);
    cairo_scale(cr, width * 0.38, height * 0.33);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
}

}  // namespace

std::uint64_t hashKey(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    // Read as unsigned, because a signed char above 0x7F would be sign-extended and flip the upper
    // bits, giving another hash for the same text.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Returns three bytes per pixel, row after row with no padding, and draws the photo only. The
// limit of 1024 keeps the result to 3 MiB.
std::vector<std::uint8_t> generatePixels(int width, int height, std::uint64_t key) {
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return {};
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    // cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        drawPhoto(cr.get(), width, height, key);
    }
    cairo_surface_flush(surface.get());
    const auto* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may exceed width * 4, so the row is found on the byte pointer
        // before the cast.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // RGB24 keeps red in bits 16 to 23 of a native 32-bit word, so shifting works with
            // either byte order: 0x00FF8040 gives FF, 80, 40.
            rgb.push_back(static_cast<std::uint8_t>(row[x] >> 16));
            rgb.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            rgb.push_back(static_cast<std::uint8_t>(row[x]));
        }
    }
    return rgb;
}

std::string generateJpeg(int width, int height, std::uint64_t key, ImageKind kind) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return {};
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        if (kind == ImageKind::ProfilePicture)
            drawProfilePicture(cr.get(), width, height, key);
        else
            drawPhoto(cr.get(), width, height, key);
    }
    cairo_surface_flush(surface.get());

    auto* pixels = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    // Borrows cairo's pixels without copying them. It is declared after the cairo surface and so
    // is freed before it; the two formats lay out a pixel alike.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> sdlSurface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, stride, SDL_PIXELFORMAT_RGB888),
        SDL_FreeSurface);
    if (!sdlSurface) return {};

    // The memory stream cannot grow, so the room is set aside beforehand. At 8192 x 8192 this is
    // 268,500,992 bytes, which still fits the int that SDL_RWFromMem takes.
    std::vector<char> buffer(static_cast<std::size_t>(width) * height * 4 + 65536);
    // SDL_image initialises its JPEG support on first use, which is not thread-safe.
    static std::mutex encoderMutex;
    std::lock_guard guard(encoderMutex);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!out) return {};
    int result = IMG_SaveJPG_RW(sdlSurface.get(), out, 0, 85);
    // The position is the number of bytes written and must be read before closing. The 0 passed to
    // the encoder keeps it from closing the stream itself.
    Sint64 size = SDL_RWtell(out);
    SDL_RWclose(out);
    if (result != 0 || size <= 0) return {};
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}

namespace {
// Returns the running value without the final inversion, which appendChunk applies.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from 0 gives all ones or all zeros, so the polynomial is mixed
        // in only when that bit is set: 2 becomes 1, and 1 becomes 0xEDB88320.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// The length counts the payload only, while the checksum also covers the type. An IHDR of 13 bytes
// writes 00 00 00 0D and is checked over 17. The type must have four characters.
void appendChunk(std::string& out, const char* type, const std::string& payload) {
    auto put32 = [&](std::uint32_t v) {
        out.push_back(static_cast<char>(v >> 24));
        out.push_back(static_cast<char>(v >> 16));
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v));
    };
    put32(static_cast<std::uint32_t>(payload.size()));
    std::string body = std::string(type, 4) + payload;
    out += body;
    put32(crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()) ^ 0xFFFFFFFFu);
}
}  // namespace

// The chunks are well formed and their checksums match, so a decoder that believes the header
// makes room for the whole size before it finds the data short.
std::string pngWithOversizedHeader(int width, int height) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    // PNG numbers are big-endian: 30000 is written as 00 00 75 30.
    for (int value : {width, height})
        for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<char>((value >> shift) & 0xFF));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    appendChunk(out, "IHDR", header);
    // A stored (uncompressed) zlib block holding two rows of grey; the rest of the image is missing.
    std::string raw;
    for (int row = 0; row < 2; ++row) {
        // Each PNG row begins with a filter byte; 0 means the row is unfiltered.
        raw.push_back(0);
        raw.append(static_cast<std::size_t>(std::min(width, 20000)) * 3, '\x80');
    }
    std::string zlib = "\x78\x01";
    zlib.push_back(0);  // not the final block: the stream is cut short
    // A stored block has a 16-bit length, so longer data is cut: at a width of 20000 the two rows
    // are 120,002 bytes and 65,535 are kept.
    auto length = static_cast<std::uint16_t>(std::min<std::size_t>(raw.size(), 65535));
    // The length goes low byte first, followed by its complement, which inflaters compare before
    // they accept the block.
    zlib.push_back(static_cast<char>(length & 0xFF));
    zlib.push_back(static_cast<char>(length >> 8));
    zlib.push_back(static_cast<char>(~length & 0xFF));
    zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
    zlib.append(raw, 0, length);
    appendChunk(out, "IDAT", zlib);
    appendChunk(out, "IEND", "");
    return out;
}

namespace {

std::string pngChunkPastEnd(const char* type) {
    std::string out = "\x89PNG\r\n\x1a\n";
    appendChunk(out, "IHDR", std::string("\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 13));  // 16 x 16 RGBA
    // Written by hand because appendChunk would put in the true length. This one claims
    // 0x02000009, or 33,554,441 bytes, and the file ends right after the type.
    out += std::string("\x02\0\0\x09", 4) + type;  // the claimed length, and nothing of it
    return out;
}

std::string jpegHiddenFrame() {
    std::string real = generateJpeg(16, 16, 17);
    const auto frame = real.find("\xFF\xC0");
    // After the marker come two bytes of length and one of precision, so height and width lie at
    // offsets 5 to 8 and the frame must reach 9. A failed encoding also ends here.
    if (real.size() < 4 || frame == std::string::npos || frame + 9 > real.size()) return {};
    real.replace(frame + 5, 4, "\x4E\x20\x4E\x20");  // 20000 x 20000
    // FF 00 is no marker to the codec, which skips it as filler; a walker that reads a length after it
    // jumps into the APP1 segment's payload and finds the small frame there.
    std::string out("\xFF\xD8"
                    "\xFF\x00\x00\x06"
                    "\xFF\xE1\x00\x15"
                    "\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                    29);
    // The real file's own start marker is dropped, as out already has one. A walker that reads the
    // length 6 at offset 4 lands on offset 10, the 16 x 16 frame; one that skips the filler passes
    // APP1 and reaches offset 29, where the real segments with the 20000 x 20000 frame begin.
    return out + real.substr(2);
}

}  // namespace

std::string hostileImage(HostileImage kind) {
    switch (kind) {
        case HostileImage::PngChunkPastEnd: return pngChunkPastEnd("pHYs");
        case HostileImage::PngTextPastEnd: return pngChunkPastEnd("tEXt");
        case HostileImage::JpegHiddenFrame: return jpegHiddenFrame();
    }
    // Reached only by a value that is none of the named kinds.
    return {};
}

}  // namespace halvane::photoservice
