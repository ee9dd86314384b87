#pragma once

#include "runtime/Bitmap.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvane::runtime {

class TaskQueue;

// The size an image's header declares, read without decoding it.
struct ImageHeader {
    enum class Format { Jpeg, Png, Webp };
    Format format;
    int width;
    int height;
};

// Decodes image bytes (JPEG, PNG, WebP) completely on a small pool of worker threads and hands the
// pixels to the event thread through the task queue. Before anything is decoded the header is read
// here: bytes that are no such image, or that declare more than MAX_DIMENSION pixels on a side, are
// refused, so a decompression bomb never reaches memory. A refused or undecodable image is dropped
// with a debug line; onFailed runs instead when one is given.
class ImageDecoder {
public:
    static constexpr int MAX_DIMENSION = 4096;
    using Work = std::function<Bitmap()>;
    using Delivery = std::function<void(Bitmap)>;
    using Failure = std::function<void()>;

    explicit ImageDecoder(TaskQueue& tasks, int threads = 2);
    // Stops the workers; jobs not yet started are dropped, and nothing is delivered any more.
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // The handlers run on the event thread, and only while owner is alive. With a border, the image
    // arrives inside that many transparent pixels on every side, ready to be taken as it is.
    void decode(std::string bytes, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed = {},
                int border = 0);
    // Any work that produces a bitmap off the event thread (reading and decoding a file); an empty
    // bitmap counts as a failure.
    void submit(Work work, std::weak_ptr<const void> owner, Delivery onDecoded, Failure onFailed = {});

    // Jobs queued or running (tests, benchmarks).
    std::size_t pending() const;

    // The declared format and size; none for bytes of another kind or a malformed header.
    static std::optional<ImageHeader> readHeader(std::string_view bytes);
    // Checks the header, then decodes on the calling thread; an empty bitmap when refused or broken.
    static Bitmap decodeNow(std::string_view bytes, int border = 0);
    static Bitmap decodeFile(const std::string& path);

private:
    struct Job {
        Work work;
        std::weak_ptr<const void> owner;
        Delivery onDecoded;
        Failure onFailed;
    };
    void run(std::stop_token stop);

    TaskQueue& tasks_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    std::vector<std::jthread> workers_;
};

}  // namespace halvane::runtime
