#pragma once

// Images encoded in memory and the stand-in image host with the answers the repository meets:
// images of any size, the host's "AccessDenied" body, empty and plain-text error bodies, broken
// markup, no answer at all, bytes that are no image, a header that declares a huge image, and a
// download that waits.

#include "app/Analytics.h"
#include "app/Constants.h"
#include "graphics/ImageRepository.h"
#include "photoservice/PhotoService.h"
#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/HttpClient.h"
#include "support/LoopbackServer.h"
#include "support/RecordingAnalyticsService.h"
#include "support/RunUntil.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvane::test {

// Filled with outer, and with inner over the rectangle (x, y, w, h): 0xRRGGBB, opaque.
inline std::string encodeWithInset(int width, int height, std::uint32_t outer, SDL_Rect inset, std::uint32_t inner,
                                   bool jpeg) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, 0xFF000000u | outer);
    SDL_FillRect(surface, &inset, 0xFF000000u | inner);
    std::vector<char> buffer(std::size_t(width) * height * 4 + 65536);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    if (jpeg) {
        IMG_SaveJPG_RW(surface, out, 0, 90);
    } else {
        IMG_SavePNG_RW(surface, out, 0);
    }
    auto size = SDL_RWtell(out);
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return std::string(buffer.data(), std::size_t(size));
}
// 0xRRGGBB pixels, opaque.
inline std::string encodeImage(int width, int height, std::uint32_t rgb, bool jpeg) {
    return encodeWithInset(width, height, rgb, {0, 0, 0, 0}, rgb, jpeg);
}
inline std::string encodePng(int width, int height, std::uint32_t rgb = 0x3366CC) {
    return encodeImage(width, height, rgb, false);
}
inline std::string encodeJpeg(int width, int height, std::uint32_t rgb = 0x3366CC) {
    return encodeImage(width, height, rgb, true);
}

// A PNG signature and header chunk declaring the size, followed by no real image data.
inline std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((v >> shift) & 0xFF));
    }
    bytes += std::string("\x08\x06\0\0\0", 5) + std::string(64, '\x42');
    return bytes;
}

class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The stand-in photo service as the image host. Test images are served at /media/test/ addresses
// through its image overrides; the seeded media and their deletion come from the service itself.
// Only the download that waits halfway comes from a small server of its own, since the service's
// stalled answers never finish.
class ImageHost {
public:
    ImageHost() {
        photoservice::Options options;
        options.seedSize.followedAccounts = 2;
        options.seedSize.otherAccounts = 2;
        options.seedSize.posts = 8;
        options.seedSize.ownPosts = 2;
        options.threads = 16;
        service.start(options);
        override("/media/test/empty-error.jpg", {404, "text/plain", ""});
        override("/media/test/text-error.jpg", {500, "text/plain", "Internal trouble"});
        override("/media/test/broken-markup.jpg", {403, "application/xml", "<Error><Code>AccessDenied</Cod"});
        override("/media/test/not-image.jpg", {200, "image/jpeg", "these bytes are no picture at all"});
        override("/media/test/huge.png", {200, "image/png", photoservice::PhotoService::pngWithOversizedHeader(30000, 30000)});
        photoservice::Fault drop;
        drop.pathPattern = "/media/test/dropped\\.jpg";
        drop.kind = photoservice::FaultKind::DropConnection;
        service.addFault(drop);

        // Half of a 200 × 200 PNG, then the rest once the gate opens.
        slow.server.Get("/slow.png", [this](const httplib::Request&, httplib::Response& response) {
            auto bytes = std::make_shared<std::string>(encodePng(200, 200, 0x00FF00));
            response.set_content_provider(bytes->size(), "image/png",
                                          [this, bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              std::size_t half = bytes->size() / 2;
                                              if (offset < half) {
                                                  sink.write(bytes->data(), half);
                                              } else {
                                                  slowGate.wait();
                                                  sink.write(bytes->data() + offset, bytes->size() - offset);
                                              }
                                              return true;
                                          });
        });
        slow.start();
    }
    ~ImageHost() {
        slowGate.open();
        slow.stop();
        service.stop();
    }

    // A distinct address per (size, n, colour, type), served as that image.
    std::string image(int width, int height, int n = 0, std::uint32_t color = 0x3366CC, const char* type = "png") {
        char name[96];
        std::snprintf(name, sizeof name, "/media/test/%dx%d-%d-%06X.%s", width, height, n, color & 0xFFFFFF, type);
        const bool jpeg = std::string_view(type) == "jpg";
        override(name, {200, jpeg ? "image/jpeg" : "image/png", encodeImage(width, height, color, jpeg)});
        return service.baseUrl() + name;
    }
    // The bytes at a distinct address of their own.
    std::string serve(const std::string& name, std::string bytes, const char* contentType = "image/jpeg") {
        override("/media/test/" + name, {200, contentType, std::move(bytes)});
        return service.baseUrl() + "/media/test/" + name;
    }
    // A seeded-style post of the demo user; its standard rendition is a 612-pixel JPEG.
    std::string postPhoto() {
        mediaId = service.postMedia(service.demoUserId(), "A photo");
        return service.baseUrl() + "/media/" + mediaId + "/standard_resolution.jpg";
    }
    // "/slow.png" is the waiting download; every other path is on the service.
    std::string url(const std::string& path) const {
        return path == "/slow.png" ? slow.url(path) : service.baseUrl() + path;
    }

    photoservice::PhotoService service;
    std::string mediaId;
    LoopbackServer slow;
    Gate slowGate;

private:
    void override(const std::string& path, photoservice::ImageOverride answer) {
        service.setImageOverride(path, answer);
    }
};

// Collects debug lines while it lives.
class LogCapture {
public:
    LogCapture() {
        runtime::log::setDebugEnabled(true);
        runtime::log::setSink([](runtime::log::Level, std::string_view line, void* self) {
            static_cast<LogCapture*>(self)->lines.emplace_back(line);
        }, this);
    }
    ~LogCapture() {
        runtime::log::setSink(nullptr, nullptr);
        runtime::log::setDebugEnabled(false);
    }
    int count(std::string_view line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
    std::vector<std::string> lines;
};

// A repository on a loopback host, posing as a phone so that analytics events are recorded.
class ImageRepositoryFixture : public testing::Test {
protected:
    void SetUp() override { start(540, 960); }
    void TearDown() override {
        ImageRepository::resetInstance();
        Analytics::resetInstance();
        Constants::reset();
    }
    void start(double stageWidth, double stageHeight) {
        ImageRepository::resetInstance();
        Constants::reset();
        Constants::init("Android");
        Constants::initSizeConstants(stageWidth, stageHeight);
        Analytics::initInstance(analytics);
        ImageRepository::initInstance({http, tasks, stageWidth, stageHeight});
        ASSERT_TRUE(runUntil(tasks, [] { return ImageRepository::instance().isReady(); }));
    }
    ImageRepository& repository() { return ImageRepository::instance(); }

    // Requests the url and waits for its delivery; null when nothing came.
    std::shared_ptr<BitmapTexture> fetch(const std::string& url, double timeout = 5) {
        std::shared_ptr<BitmapTexture> delivered;
        repository().getImageWithUrl(url, [&](const std::string&, const std::shared_ptr<BitmapTexture>& texture) {
            delivered = texture;
        });
        runUntil(tasks, [&] { return delivered != nullptr; }, timeout);
        return delivered;
    }
    // Requests the urls in waves of four (the hosts' listen backlog is short) and waits for each
    // wave; each texture is leased on arrival, as a control that shows it would. Empty leases for
    // what never came.
    std::vector<BitmapTexture::Lease> fetchAllInUse(const std::vector<std::string>& urls) {
        std::vector<BitmapTexture::Lease> delivered(urls.size());
        for (std::size_t wave = 0; wave < urls.size(); wave += 4) {
            const std::size_t end = std::min(urls.size(), wave + 4);
            for (std::size_t i = wave; i < end; ++i) {
                repository().getImageWithUrl(urls[i], [&delivered, i](const std::string&, const std::shared_ptr<BitmapTexture>& t) {
                    delivered[i] = BitmapTexture::lease(t);
                });
            }
            runUntil(tasks, [&] { return std::all_of(delivered.begin() + wave, delivered.begin() + end, [](auto& t) { return bool(t); }); });
        }
        return delivered;
    }
    // Waits until no download or decoding of the repository is left.
    void settle() {
        runUntil(tasks, [&] { return repository().loaders().empty() && repository().decodingCount() == 0; });
        tasks.drain();
    }

    // The host goes last: stopping it waits for the connections the client still keeps open.
    ImageHost host;
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
};

}  // namespace halvane::test
