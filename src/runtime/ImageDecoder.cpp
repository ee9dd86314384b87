/*
 * Reads the size from an image's first bytes, then decodes the pixels with SDL_image and converts
 * them to premultiplied ARGB. Work enters through submit, waits in a queue under mutex_, and is
 * run by a worker, which posts the result to the task queue; the handlers run when that task does.
 * decodeNow does both the header check and the decoding, for queued jobs and direct callers alike.
 * The TaskQueue is held by reference and must outlive the decoder, since workers post to it until
 * they are joined.
 */
#include "runtime/ImageDecoder.h"

#include "runtime/Log.h"
#include "runtime/PixelConversion.h"
#include "runtime/TaskQueue.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace halvane::runtime {
namespace {

// Callers must check the length first, as nothing here does. The cast to an unsigned byte stops
// values from 0x80 up being sign-extended: bytes 01 2C give 300.
std::uint32_t bigEndian16(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}
std::uint32_t bigEndian32(std::string_view b, std::size_t at) { return (bigEndian16(b, at) << 16) | bigEndian16(b, at + 2); }
std::uint32_t littleEndian16(std::string_view b, std::size_t at) {
    return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8);
}
std::uint32_t littleEndian24(std::string_view b, std::size_t at) {
    return littleEndian16(b, at) | (std::uint32_t(std::uint8_t(b[at + 2])) << 16);
}
std::uint32_t littleEndian32(std::string_view b, std::size_t at) {
    return littleEndian16(b, at) | (littleEndian16(b, at + 2) << 16);
}

std::optional<ImageHeader> sized(ImageHeader::Format format, std::uint32_t width, std::uint32_t height) {
    // Widths beyond int are rejected by the size check as well; keep them representable.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
    return ImageHeader{format, int(width), int(height)};
}

std::optional<ImageHeader> readPng(std::string_view b) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 24 || std::memcmp(b.data(), signature, 8) != 0 || b.substr(12, 4) != "IHDR") return std::nullopt;
    return sized(ImageHeader::Format::Png, bigEndian32(b, 16), bigEndian32(b, 20));
}

// Walks the markers up to the first start-of-frame, which holds the size.
std::optional<ImageHeader> readJpeg(std::string_view b) {
    if (b.size() < 4 || std::uint8_t(b[0]) != 0xFF || std::uint8_t(b[1]) != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at + 1 < b.size()) {
        if (std::uint8_t(b[at]) != 0xFF) return std::nullopt;
        while (at < b.size() && std::uint8_t(b[at]) == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) return std::nullopt;
        std::uint8_t marker = std::uint8_t(b[at++]);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no payload
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;            // image data before a frame
        if (at + 2 > b.size()) return std::nullopt;
        // The length counts its own two bytes, so adding it to at lands on the next marker: with
        // at 4 and a length of 16, the next 0xFF is expected at 20.
        std::uint32_t length = bigEndian16(b, at);
        if (length < 2) return std::nullopt;
        bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 7 || at + 7 > b.size()) return std::nullopt;
            // After the length come one precision byte, then the height before the width.
            return sized(ImageHeader::Format::Jpeg, bigEndian16(b, at + 5), bigEndian16(b, at + 3));
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<ImageHeader> readWebp(std::string_view b) {
    if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP") return std::nullopt;
    std::string_view chunk = b.substr(12, 4);
    if (chunk == "VP8 ") {
        if (std::uint8_t(b[23]) != 0x9D || std::uint8_t(b[24]) != 0x01 || std::uint8_t(b[25]) != 0x2A) return std::nullopt;
        // The low 14 bits are the size; the top two hold a scaling hint.
        return sized(ImageHeader::Format::Webp, littleEndian16(b, 26) & 0x3FFF, littleEndian16(b, 28) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (std::uint8_t(b[20]) != 0x2F) return std::nullopt;
        std::uint32_t bits = littleEndian32(b, 21);
        // Lossless files store each side minus one in 14 bits, so 99 means 100 pixels.
        return sized(ImageHeader::Format::Webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") return sized(ImageHeader::Format::Webp, littleEndian24(b, 24) + 1, littleEndian24(b, 27) + 1);
    return std::nullopt;
}

const char* sdlType(ImageHeader::Format format) {
    switch (format) {
        case ImageHeader::Format::Jpeg: return "JPG";
        case ImageHeader::Format::Png: return "PNG";
        case ImageHeader::Format::Webp: return "WEBP";
    }
    return "";
}

void initImageLibrary() {
    static std::once_flag once;
    // Loading the codecs up front keeps the workers from racing to initialise them.
    std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_WEBP); });
}

// Makes a bitmap larger by border on every side and copies the image into its middle: 10 x 6 with
// a border of 2 becomes 14 x 10. The caller keeps ownership of decoded. The border must not be
// negative, or the writes would begin before the start of a row.
Bitmap bitmapFromSurface(SDL_Surface* decoded, int border) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return {};
    Bitmap bitmap(argb->w + 2 * border, argb->h + 2 * border);
    if (!bitmap.isNull()) {
        std::uint8_t* dest = bitmap.data();
        for (int y = 0; y < argb->h; ++y) {
            auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch);
            auto* to = reinterpret_cast<std::uint32_t*>(dest + std::size_t(y + border) * bitmap.stride()) + border;
            for (int x = 0; x < argb->w; ++x) {
                std::uint32_t pixel = from[x];
                // Opaque pixels are the same in both alpha forms, so they skip the conversion.
                to[x] = (pixel >> 24) == 0xFF ? pixel : premultipliedFromStraight(pixel);
            }
        }
        bitmap.markDirty();
    }
    SDL_FreeSurface(argb);
    return bitmap;
}

}  // namespace

ImageDecoder::ImageDecoder(TaskQueue& tasks, int threads) : tasks_(tasks) {
    initImageLibrary();
    for (int i = 0; i < std::max(1, threads); ++i) {
        workers_.emplace_back([this](std::stop_token stop) { run(stop); });
    }
}

// Clearing the queue first leaves idle workers nothing to pick up. A job already running is not
// interrupted, so the destructor waits for it to end.
ImageDecoder::~ImageDecoder() {
    {
        std::lock_guard lock(mutex_);
        jobs_.clear();
    }
    for (auto& worker : workers_) worker.request_stop();
    wake_.notify_all();
    workers_.clear();  // joins
}

void ImageDecoder::decode(std::string bytes, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed,
                          int border) {
    // Work is a std::function and must be copyable; sharing the bytes keeps such copies from
    // duplicating the image data.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    submit([shared, border] { return decodeNow(*shared, border); }, std::move(owner), std::move(onDecoded),
           std::move(onFailed));
}

void ImageDecoder::submit(Work work, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(work), std::move(owner), std::move(onDecoded), std::move(onFailed)});
    }
    wake_.notify_one();
}

std::size_t ImageDecoder::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

void ImageDecoder::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The wait also returns true when a stop is requested while jobs remain, hence the
            // second test.
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); }) || stop.stop_requested()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock that removed the job, so pending() never misses it in
            // between.
            ++running_;
        }
        // Stays empty if the work throws, which the posted task then treats as a failure.
        Bitmap bitmap;
        try {
            bitmap = job.work();
        } catch (const std::exception& error) {
            log::debug(std::string("image decoding failed: ") + error.what());
        }
        // The bitmap travels in a shared pointer because tasks must be copyable.
        auto result = std::make_shared<Bitmap>(std::move(bitmap));
        tasks_.post([owner = std::move(job.owner), onDecoded = std::move(job.onDecoded),
                     onFailed = std::move(job.onFailed), result] {
            if (owner.expired()) return;
            if (!result->isNull()) {
                if (onDecoded) onDecoded(std::move(*result));
            } else if (onFailed) {
                onFailed();
            }
        });
        // Lowered only after the post, so a finished job leaves the pending() count once its
        // result is with the task queue.
        std::lock_guard lock(mutex_);
        --running_;
    }
}

std::optional<ImageHeader> ImageDecoder::readHeader(std::string_view bytes) {
    if (auto png = readPng(bytes)) return png;
    if (auto jpeg = readJpeg(bytes)) return jpeg;
    return readWebp(bytes);
}

Bitmap ImageDecoder::decodeNow(std::string_view bytes, int border) {
    std::optional<ImageHeader> header = readHeader(bytes);
    if (!header) {
        log::debug("image refused: not a JPEG, PNG or WebP image");
        return {};
    }
    // The limit applies to the image itself, before the border is added; 4096 passes and 4097 does
    // not.
    if (header->width > MAX_DIMENSION || header->height > MAX_DIMENSION) {
        log::debug("image refused: it declares " + std::to_string(header->width) + " x " +
                   std::to_string(header->height) + " pixels");
        return {};
    }
    // decodeNow is static and may run before any decoder has been constructed.
    initImageLibrary();
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!stream) return {};
    // The type is the header's, so the library never guesses another format for the bytes.
    SDL_Surface* decoded = IMG_LoadTyped_RW(stream, 1, sdlType(header->format));
    if (!decoded) {
        log::debug(std::string("image cannot be decoded: ") + IMG_GetError());
        return {};
    }
    Bitmap bitmap;
    // The limit was checked against the header, so a decoded image of another size is discarded
    // and the empty bitmap returned.
    if (decoded->w == header->width && decoded->h == header->height) bitmap = bitmapFromSurface(decoded, std::max(0, border));
    SDL_FreeSurface(decoded);
    return bitmap;
}

// Reads the whole file on the calling thread; a file that cannot be opened gives an empty bitmap
// without a log line.
Bitmap ImageDecoder::decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeNow(bytes);
}

}  // namespace halvane::runtime
