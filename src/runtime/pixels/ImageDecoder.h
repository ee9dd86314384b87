#pragma once

#include "runtime/pixels/Bitmap.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::runtime {

class TaskQueue;

// The size an image declares, as its own codec reads it.
struct ImageHeader {
    enum class Format { Jpeg, Png, Webp };
    Format format;
    int width;
    int height;
};

// How a decoded image is fitted into a square before it leaves the worker. CropToCentre keeps the
// centre square of the picture (a square thumbnail); Inside keeps all of it, centred on a
// transparent square. Either is scaled down to maxSide when larger, never up; a square image that
// needs neither is decoded exactly as without a fit.
struct SquareFit {
    enum class Mode { None, CropToCentre, Inside };
    Mode mode = Mode::None;
    int maxSide = 0;
};

// Decodes image bytes (JPEG, PNG, WebP) completely on a small pool of worker threads and hands the
// pixels to the event thread through the task queue. The codecs read from memory and stop at its
// end; each one's own header reader gives the size before any pixel is allocated, and an image
// larger than MAX_DIMENSION on a side is refused, so a decompression bomb never reaches memory. A
// refused or undecodable image is dropped with a debug line; onFailed runs instead when one is given.
class ImageDecoder {
public:
    static constexpr int MAX_DIMENSION = 4096;
    using Work = std::function<Bitmap()>;
    using Delivery = std::function<void(Bitmap)>;
    using Failure = std::function<void()>;

    explicit ImageDecoder(TaskQueue& tasks, int threads = 2);
    // Returns at once: jobs not yet started are dropped, nothing is delivered any more, and a decode
    // still running finishes on its own thread without being waited for.
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // The handlers run on the event thread, and only while owner is alive. With a border, the image
    // arrives inside that many transparent pixels on every side, ready to be taken as it is.
    // With a fit, the arriving bitmap is that square (plus the border).
    void decode(std::string bytes, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed = {},
                int border = 0, SquareFit fit = {});
    // Any work that produces a bitmap off the event thread (reading and decoding a file); an empty
    // bitmap counts as a failure. The work must own what it reads: it may outlive the decoder.
    void submit(Work work, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed = {});

    // Jobs queued or running (tests, benchmarks).
    std::size_t pending() const;

    // The declared format and size; none for bytes of another kind or a malformed header.
    static std::optional<ImageHeader> readHeader(std::string_view bytes);
    // Checks the size, then decodes on the calling thread; an empty bitmap when refused or broken.
    static Bitmap decodeNow(std::string_view bytes, int border = 0, SquareFit fit = {});
    static Bitmap decodeFile(const std::string& path);

    struct Pool;

private:
    std::shared_ptr<Pool> pool_;
};

}  // namespace halvane::runtime
