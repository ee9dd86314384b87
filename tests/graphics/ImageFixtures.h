#pragma once

// Images encoded in memory and a loopback image host with the answers the repository meets:
// images of any size, the host's "AccessDenied" body, empty and plain-text error bodies, broken
// markup, bytes that are no image, a header that declares a huge image, and a download that waits.

#include "graphics/ImageRepository.h"
#include "runtime/HttpClient.h"
#include "runtime/Log.h"
#include "runtime/TaskQueue.h"
#include "shell/Analytics.h"
#include "shell/Constants.h"
#include "support/LoopbackServer.h"
#include "support/RecordingAnalyticsService.h"
#include "support/RunUntil.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvane::test {

// 0xRRGGBB pixels, opaque.
inline std::string encodeImage(int width, int height, std::uint32_t rgb, bool jpeg) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, 0xFF000000u | rgb);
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

class ImageHost {
public:
    ImageHost() {
        // /img/<width>x<height>.<png|jpg>?c=<rrggbb>&n=<anything, to make distinct addresses>
        server.server.Get(R"(/img/(\d+)x(\d+)\.(png|jpg))", [](const httplib::Request& request, httplib::Response& response) {
            int width = std::stoi(request.matches[1]);
            int height = std::stoi(request.matches[2]);
            std::uint32_t color = request.has_param("c") ? std::stoul(request.get_param_value("c"), nullptr, 16) : 0x3366CC;
            bool jpeg = request.matches[3] == "jpg";
            response.set_content(encodeImage(width, height, color, jpeg), jpeg ? "image/jpeg" : "image/png");
        });
        server.server.Get("/deleted", [](const httplib::Request&, httplib::Response& response) {
            response.status = 403;
            response.set_content(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>",
                "application/xml");
        });
        server.server.Get("/other-error", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<Error><Code>NoSuchKey</Code></Error>", "application/xml");
        });
        server.server.Get("/empty-error", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        server.server.Get("/text-error", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("Internal trouble", "text/plain");
        });
        server.server.Get("/broken-markup", [](const httplib::Request&, httplib::Response& response) {
            response.status = 403;
            response.set_content("<Error><Code>AccessDenied</Cod", "application/xml");
        });
        server.server.Get("/not-image", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("these bytes are no picture at all", "image/jpeg");
        });
        server.server.Get("/huge.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngHeaderOnly(30000, 30000), "image/png");
        });
        // Half of a 200 × 200 PNG, then the rest once the gate opens.
        server.server.Get("/slow.png", [this](const httplib::Request&, httplib::Response& response) {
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
        server.start();
    }
    ~ImageHost() {
        slowGate.open();
        server.stop();
    }

    std::string image(int width, int height, int n = 0, std::uint32_t color = 0x3366CC, const char* type = "png") const {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", color & 0xFFFFFF);
        return server.url("/img/" + std::to_string(width) + "x" + std::to_string(height) + "." + type + "?c=" + hex +
                          "&n=" + std::to_string(n));
    }
    std::string url(const std::string& path) const { return server.url(path); }

    LoopbackServer server;
    Gate slowGate;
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
    // Waits until no download or decoding of the repository is left.
    void settle() {
        runUntil(tasks, [&] { return repository().loaders().empty() && repository().decodingCount() == 0; });
        tasks.drain();
    }

    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    ImageHost host;
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
};

}  // namespace halvane::test
