#include "runtime/pixels/ImageDecoder.h"

#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/pixels/PixelConversion.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace halvane::runtime {
namespace {

// A damaged JPEG warns once per bad spot; past this many it is not worth showing.
constexpr int MAX_JPEG_WARNINGS = 64;
// Progressive files may hold any number of scans, each a full pass over the image.
constexpr int MAX_JPEG_SCANS = 500;

std::optional<ImageHeader::Format> sniff(std::string_view b) {
    static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return ImageHeader::Format::Png;
    if (b.size() >= 3 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8 && std::uint8_t(b[2]) == 0xFF)
        return ImageHeader::Format::Jpeg;
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return ImageHeader::Format::Webp;
    return std::nullopt;
}

bool fits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= std::uint64_t(ImageDecoder::MAX_DIMENSION) &&
           height <= std::uint64_t(ImageDecoder::MAX_DIMENSION);
}

void logRefusedSize(std::uint64_t width, std::uint64_t height) {
    log::debug("image refused: it declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

// The bytes of the image's top-left pixel inside a bitmap with a border.
std::uint8_t* imageOrigin(Bitmap& bitmap, int border) {
    return bitmap.data() + std::size_t(border) * std::size_t(bitmap.stride()) + std::size_t(border) * 4;
}

// The codecs give straight alpha; bitmaps hold premultiplied pixels. Each decoder marks its bitmap
// dirty when done: Cairo takes a new surface for clear and draws nothing from it otherwise.
void premultiply(Bitmap& bitmap, int border, int width, int height) {
    std::uint8_t* origin = imageOrigin(bitmap, border);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(origin + std::size_t(y) * std::size_t(bitmap.stride()));
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xFF) row[x] = premultipliedFromStraight(row[x]);
        }
    }
}

// --- PNG: libpng's full reader, from memory, its errors turned into a jump back ---------------

// What libpng may allocate for any one chunk besides the pixels: the chunks it still reads hold a
// palette, a transparency table, a gamma or a rendering intent.
constexpr png_alloc_size_t PNG_CHUNK_MALLOC_MAX = 64 * 1024;

// Chunks that change the pixels shown; every other one (text, compressed or not, colour profiles,
// suggested palettes, Exif, timestamps and whatever libpng does not know) is passed over unread, so
// that a file full of them costs no more than its pixels.
constexpr png_byte PNG_CHUNKS_READ[] = {'g', 'A', 'M', 'A', 0, 's', 'R', 'G', 'B', 0};

// libpng allocates what a chunk claims (up to 2 GB) before it finds the bytes missing; a chunk that
// claims more than the file still holds is refused before libpng sees it.
bool pngChunksFit(std::string_view b) {
    std::size_t at = 8;
    while (b.size() - at >= 8) {
        const std::uint64_t length = (std::uint64_t(std::uint8_t(b[at])) << 24) | (std::uint64_t(std::uint8_t(b[at + 1])) << 16) |
                                     (std::uint64_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
        if (length + 12 > b.size() - at) return false;
        if (b.substr(at + 4, 4) == "IEND") return true;
        at += std::size_t(length) + 12;
    }
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string_view bytes;
    std::size_t at = 0;
    char message[128] = "out of memory";

    explicit PngReader(std::string_view data) : bytes(data) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, fail, [](png_structp, png_const_charp) {});
        if (png) info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    [[noreturn]] static void fail(png_structp png, png_const_charp why) {
        auto* self = static_cast<PngReader*>(png_get_error_ptr(png));
        std::snprintf(self->message, sizeof self->message, "%s", why);
        png_longjmp(png, 1);
    }
    static void read(png_structp png, png_bytep out, std::size_t size) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (size > self->bytes.size() - self->at) png_error(png, "the image ends early");
        std::memcpy(out, self->bytes.data() + self->at, size);
        self->at += size;
    }
};

// These two may be left by a jump, so they hold nothing that needs destroying.
bool pngReadInfo(PngReader& r) {
    if (!r.info) return false;
    if (setjmp(png_jmpbuf(r.png))) return false;
    if (!pngChunksFit(r.bytes)) png_error(r.png, "a chunk claims more bytes than follow");
    png_set_read_fn(r.png, &r, PngReader::read);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_AS_DEFAULT, PNG_CHUNKS_READ, int(sizeof PNG_CHUNKS_READ / 5));
    png_set_chunk_malloc_max(r.png, PNG_CHUNK_MALLOC_MAX);
    png_read_info(r.png, r.info);
    return true;
}

// Into little-endian B, G, R, A bytes, the bitmap's 0xAARRGGBB words, 8 bits each and straight alpha.
// Sixteen bits are scaled, not taken as linear light, and interlaced images are read pass by pass
// by libpng itself. Colours are sRGB unless the file declares a gamma of its own.
bool pngReadPixels(PngReader& r, png_bytep* rows, std::uint32_t width) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    const int type = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
    if (depth == 16) png_set_scale_16(r.png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(r.png);
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(r.png, r.info, &gamma)) png_set_gamma_fixed(r.png, PNG_DEFAULT_sRGB, gamma);
    png_set_bgr(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != png_size_t(width) * 4) png_error(r.png, "unexpected pixel layout");
    png_read_image(r.png, rows);
    return true;
}

Bitmap decodePng(std::string_view bytes, int border) {
    PngReader reader(bytes);
    if (!pngReadInfo(reader)) {
        log::debug(std::string("image cannot be decoded: ") + reader.message);
        return {};
    }
    const std::uint32_t width = png_get_image_width(reader.png, reader.info);
    const std::uint32_t height = png_get_image_height(reader.png, reader.info);
    if (!fits(width, height)) {
        logRefusedSize(width, height);
        return {};
    }
    Bitmap bitmap(int(width) + 2 * border, int(height) + 2 * border);
    if (bitmap.isNull()) return {};
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = imageOrigin(bitmap, border) + std::size_t(y) * std::size_t(bitmap.stride());
    if (!pngReadPixels(reader, rows.data(), width)) {
        log::debug(std::string("image cannot be decoded: ") + reader.message);
        return {};
    }
    premultiply(bitmap, border, int(width), int(height));
    bitmap.markDirty();
    return bitmap;
}

// --- JPEG: libjpeg, its errors turned into a jump back, its messages counted, not printed -------

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is one to the whole
    std::jmp_buf jump;
    int warnings;
};

[[noreturn]] void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void jpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // traces
    if (++reinterpret_cast<JpegErrors*>(info->err)->warnings > MAX_JPEG_WARNINGS) jpegFail(info);
}

void jpegSilence(j_common_ptr) {}

void jpegProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MAX_JPEG_SCANS) jpegFail(info);
}

struct JpegSession {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    JpegSession() = default;
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
    ~JpegSession() { jpeg_destroy_decompress(&info); }  // safe on a zeroed or half-made struct
};

// These two may be left by a jump, so they hold nothing that needs destroying.
bool jpegReadHeader(JpegSession& s, const unsigned char* data, std::size_t size) {
    s.info.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = jpegFail;
    s.errors.manager.emit_message = jpegMessage;
    s.errors.manager.output_message = jpegSilence;
    if (setjmp(s.errors.jump)) return false;
    jpeg_create_decompress(&s.info);
    s.progress.progress_monitor = jpegProgress;
    s.info.progress = &s.progress;
    jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&s.info, TRUE) == JPEG_HEADER_OK;
}

bool jpegReadPixels(JpegSession& s, std::uint8_t* origin, std::size_t stride) {
    if (setjmp(s.errors.jump)) return false;
    const bool cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
    s.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&s.info);
    if (s.info.output_components != 4) return false;
    JSAMPARRAY scratch =
        cmyk ? (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE, s.info.output_width * 4, 1)
             : nullptr;
    while (s.info.output_scanline < s.info.output_height) {
        std::uint8_t* row = origin + std::size_t(s.info.output_scanline) * stride;
        JSAMPROW target = cmyk ? scratch[0] : row;
        if (jpeg_read_scanlines(&s.info, &target, 1) != 1) return false;
        if (!cmyk) continue;
        // Adobe's files store the inks inverted.
        const bool inverted = s.info.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < s.info.output_width; ++x) {
            unsigned c = target[4 * x], m = target[4 * x + 1], y = target[4 * x + 2], k = target[4 * x + 3];
            if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            row[4 * x] = std::uint8_t(y * k / 255);
            row[4 * x + 1] = std::uint8_t(m * k / 255);
            row[4 * x + 2] = std::uint8_t(c * k / 255);
            row[4 * x + 3] = 0xFF;
        }
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

// May be left by a jump. libjpeg scales while it decodes (by 1/2, 1/4 or 1/8 here): a picture meant
// for a much smaller square is never held at full size.
bool jpegScale(JpegSession& s, int eighths) {
    if (setjmp(s.errors.jump)) return false;
    s.info.scale_num = unsigned(eighths);
    s.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&s.info);
    return true;
}

Bitmap decodeJpeg(std::string_view bytes, int border, int eighths = 8) {
    JpegSession session;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!jpegReadHeader(session, data, bytes.size())) {
        log::debug("image cannot be decoded: not a readable JPEG header");
        return {};
    }
    if (!fits(session.info.image_width, session.info.image_height)) {
        logRefusedSize(session.info.image_width, session.info.image_height);
        return {};
    }
    JDIMENSION width = session.info.image_width, height = session.info.image_height;
    if (eighths < 8) {
        if (!jpegScale(session, eighths)) {
            log::debug("image cannot be decoded: broken JPEG header");
            return {};
        }
        width = session.info.output_width;
        height = session.info.output_height;
    }
    Bitmap bitmap(int(width) + 2 * border, int(height) + 2 * border);
    if (bitmap.isNull()) return {};
    if (!jpegReadPixels(session, imageOrigin(bitmap, border), std::size_t(bitmap.stride())) ||
        session.info.output_width != width || session.info.output_height != height) {
        log::debug("image cannot be decoded: broken JPEG data");
        return {};
    }
    bitmap.markDirty();
    return bitmap;
}

// --- WebP -----------------------------------------------------------------------------------------

Bitmap decodeWebp(std::string_view bytes, int border) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) {
        log::debug("image cannot be decoded: not a readable WebP header");
        return {};
    }
    if (!fits(std::uint64_t(features.width), std::uint64_t(features.height))) {
        logRefusedSize(std::uint64_t(features.width), std::uint64_t(features.height));
        return {};
    }
    Bitmap bitmap(features.width + 2 * border, features.height + 2 * border);
    if (bitmap.isNull()) return {};
    std::uint8_t* origin = imageOrigin(bitmap, border);
    const std::size_t room = bitmap.bytes() - std::size_t(origin - bitmap.data());
    if (!WebPDecodeBGRAInto(data, bytes.size(), origin, room, bitmap.stride())) {
        log::debug("image cannot be decoded: broken WebP data");
        return {};
    }
    premultiply(bitmap, border, features.width, features.height);
    bitmap.markDirty();
    return bitmap;
}

// --- fitting into a square -------------------------------------------------------------------------

// The side of the square a fit makes of a width × height image.
int fittedSide(int width, int height, SquareFit fit) {
    const int source = fit.mode == SquareFit::Mode::CropToCentre ? std::min(width, height) : std::max(width, height);
    return fit.maxSide > 0 ? std::min(source, fit.maxSide) : source;
}

// The fewest eighths of a JPEG's size that still hold the square's side in full. Only the halvings:
// libjpeg-turbo's other scales have no SIMD and cost more than the full decode.
int jpegEighthsFor(const ImageHeader& header, int side, SquareFit::Mode mode) {
    const std::int64_t source =
        mode == SquareFit::Mode::CropToCentre ? std::min(header.width, header.height) : std::max(header.width, header.height);
    for (int eighths : {1, 2, 4}) {
        if ((source * eighths + 7) / 8 >= side) return eighths;
    }
    return 8;
}

// Each pixel the mean of a 2 × 2 block (a lone last row or column is taken twice).
Bitmap halved(const Bitmap& image) {
    const int width = (image.width() + 1) / 2, height = (image.height() + 1) / 2;
    Bitmap half(width, height);
    if (half.isNull()) return {};
    const std::size_t from = std::size_t(image.stride()), to = std::size_t(half.stride());
    for (int y = 0; y < height; ++y) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(image.data() + std::size_t(2 * y) * from);
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(
            image.data() + std::size_t(std::min(2 * y + 1, image.height() - 1)) * from);
        auto* row = reinterpret_cast<std::uint32_t*>(half.data() + std::size_t(y) * to);
        for (int x = 0; x < width; ++x) {
            const int left = 2 * x, right = std::min(2 * x + 1, image.width() - 1);
            const std::uint32_t a = top[left], b = top[right], c = bottom[left], d = bottom[right];
            // Two channels at a time, each with room for the sum of four.
            const std::uint32_t evens = ((a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF) +
                                         0x00020002) >> 2;
            const std::uint32_t odds = (((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF) + ((c >> 8) & 0x00FF00FF) +
                                        ((d >> 8) & 0x00FF00FF) + 0x00020002) >> 2;
            row[x] = (evens & 0x00FF00FF) | ((odds & 0x00FF00FF) << 8);
        }
    }
    half.markDirty();
    return half;
}

// Halved while still twice the size or more, then filtered bilinearly: a picture scaled down by
// several times keeps its detail instead of its noise, at a fraction of a general filter's cost.
// The edges are padded so that the image's own border pixels do not fade into transparency.
Bitmap fitIntoSquare(Bitmap image, int side, int border, SquareFit::Mode mode) {
    const auto needed = [&] {
        return mode == SquareFit::Mode::CropToCentre ? std::min(image.width(), image.height())
                                                     : std::max(image.width(), image.height());
    };
    while (needed() >= 2 * side) {
        image = halved(image);
        if (image.isNull()) return {};
    }
    Bitmap square(side + 2 * border, side + 2 * border);
    if (square.isNull()) return {};
    const double width = image.width(), height = image.height();
    cairo_t* cr = cairo_create(square.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (mode == SquareFit::Mode::CropToCentre) {
        const double scale = side / std::min(width, height);
        cairo_rectangle(cr, border, border, side, side);
        cairo_clip(cr);
        cairo_translate(cr, border + (side - width * scale) / 2, border + (side - height * scale) / 2);
        cairo_scale(cr, scale, scale);
    } else {
        // Whole pixels, so the transparent margins have sharp edges.
        const double scale = side / std::max(width, height);
        const double shownWidth = std::max(1.0, std::round(width * scale)), shownHeight = std::max(1.0, std::round(height * scale));
        const double x = border + std::floor((side - shownWidth) / 2), y = border + std::floor((side - shownHeight) / 2);
        cairo_rectangle(cr, x, y, shownWidth, shownHeight);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, shownWidth / width, shownHeight / height);
    }
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(square.surface());
    return drawn ? std::move(square) : Bitmap{};
}

Bitmap decodeAsIs(std::string_view bytes, ImageHeader::Format format, int border) {
    switch (format) {
        case ImageHeader::Format::Png: return decodePng(bytes, border);
        case ImageHeader::Format::Jpeg: return decodeJpeg(bytes, border);
        case ImageHeader::Format::Webp: return decodeWebp(bytes, border);
    }
    return {};
}

}  // namespace

// --- the worker pool ------------------------------------------------------------------------------

// Shared by the decoder and its threads, which may outlive it. A job's handlers stay here, on the
// event thread's side; a worker holds only the work, and the posted result finds the handlers by id.
struct ImageDecoder::Pool {
    struct Job {
        std::uint64_t id;
        Work work;
    };
    struct Handlers {
        std::weak_ptr<const void> owner;
        Delivery onDecoded;
        Failure onFailed;
    };

    explicit Pool(TaskQueue& queue) : tasks(&queue) {}

    void run(const std::shared_ptr<Pool>& self) {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopped || !jobs.empty(); });
                if (stopped) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                ++running;
            }
            Bitmap bitmap;
            try {
                bitmap = job.work();
            } catch (const std::exception& error) {
                log::debug(std::string("image decoding failed: ") + error.what());
            }
            job.work = nullptr;
            // The bitmap travels in a shared pointer because tasks must be copyable.
            auto result = std::make_shared<Bitmap>(std::move(bitmap));
            std::lock_guard lock(mutex);
            --running;
            // Once stopped, the task queue may be gone.
            if (stopped) return;
            tasks->post([self, id = job.id, result] { self->deliver(id, std::move(*result)); });
        }
    }

    // Event thread.
    void deliver(std::uint64_t id, Bitmap bitmap) {
        Handlers job;
        {
            std::lock_guard lock(mutex);
            auto found = handlers.find(id);
            if (found == handlers.end()) return;
            job = std::move(found->second);
            handlers.erase(found);
        }
        if (job.owner.expired()) return;
        if (!bitmap.isNull()) {
            if (job.onDecoded) job.onDecoded(std::move(bitmap));
        } else if (job.onFailed) {
            job.onFailed();
        }
    }

    TaskQueue* tasks;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::unordered_map<std::uint64_t, Handlers> handlers;
    std::uint64_t nextId = 1;
    std::size_t running = 0;
    bool stopped = false;
};

ImageDecoder::ImageDecoder(TaskQueue& tasks, int threads) : pool_(std::make_shared<Pool>(tasks)) {
    for (int i = 0; i < std::max(1, threads); ++i) {
        // Detached: a decode that runs long must never hold up the app's exit.
        std::thread([pool = pool_] { pool->run(pool); }).detach();
    }
}

ImageDecoder::~ImageDecoder() {
    std::deque<Pool::Job> dropped;
    std::unordered_map<std::uint64_t, Pool::Handlers> handlers;
    {
        std::lock_guard lock(pool_->mutex);
        pool_->stopped = true;
        dropped.swap(pool_->jobs);
        handlers.swap(pool_->handlers);
    }
    pool_->wake.notify_all();
    // The handlers and the unstarted work are let go here, on the event thread.
}

void ImageDecoder::decode(std::string bytes, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed,
                          int border, SquareFit fit) {
    auto shared = std::make_shared<std::string>(std::move(bytes));
    submit([shared, border, fit] { return decodeNow(*shared, border, fit); }, std::move(owner), std::move(onDecoded),
           std::move(onFailed));
}

void ImageDecoder::submit(Work work, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed) {
    {
        std::lock_guard lock(pool_->mutex);
        const std::uint64_t id = pool_->nextId++;
        pool_->handlers.emplace(id, Pool::Handlers{std::move(owner), std::move(onDecoded), std::move(onFailed)});
        pool_->jobs.push_back({id, std::move(work)});
    }
    pool_->wake.notify_one();
}

std::size_t ImageDecoder::pending() const {
    std::lock_guard lock(pool_->mutex);
    return pool_->jobs.size() + pool_->running;
}

// --- reading and decoding -------------------------------------------------------------------------

std::optional<ImageHeader> ImageDecoder::readHeader(std::string_view bytes) {
    const auto format = sniff(bytes);
    if (!format) return std::nullopt;
    std::uint64_t width = 0, height = 0;
    switch (*format) {
        case ImageHeader::Format::Png: {
            PngReader reader(bytes);
            if (!pngReadInfo(reader)) return std::nullopt;
            width = png_get_image_width(reader.png, reader.info);
            height = png_get_image_height(reader.png, reader.info);
            break;
        }
        case ImageHeader::Format::Jpeg: {
            JpegSession session;
            if (!jpegReadHeader(session, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
                return std::nullopt;
            width = session.info.image_width;
            height = session.info.image_height;
            break;
        }
        case ImageHeader::Format::Webp: {
            WebPBitstreamFeatures features;
            if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &features) !=
                VP8_STATUS_OK)
                return std::nullopt;
            width = std::uint64_t(features.width);
            height = std::uint64_t(features.height);
            break;
        }
    }
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
    return ImageHeader{*format, int(width), int(height)};
}

Bitmap ImageDecoder::decodeNow(std::string_view bytes, int border, SquareFit fit) {
    border = std::max(0, border);
    const auto format = sniff(bytes);
    if (!format) {
        log::debug("image refused: not a JPEG, PNG or WebP image");
        return {};
    }
    if (fit.mode == SquareFit::Mode::None) return decodeAsIs(bytes, *format, border);
    const auto header = readHeader(bytes);
    // The codec says why it cannot read the image.
    if (!header) return decodeAsIs(bytes, *format, border);
    if (!fits(std::uint64_t(header->width), std::uint64_t(header->height))) {
        logRefusedSize(std::uint64_t(header->width), std::uint64_t(header->height));
        return {};
    }
    const int side = fittedSide(header->width, header->height, fit);
    if (header->width == header->height && side == header->width) return decodeAsIs(bytes, *format, border);
    Bitmap image = *format == ImageHeader::Format::Jpeg
                             ? decodeJpeg(bytes, 0, jpegEighthsFor(*header, side, fit.mode))
                             : decodeAsIs(bytes, *format, 0);
    if (image.isNull()) return {};
    return fitIntoSquare(std::move(image), side, border, fit.mode);
}

Bitmap ImageDecoder::decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeNow(bytes);
}

}  // namespace halvane::runtime
