#pragma once

#include "runtime/video/VideoPlane.h"
#include "runtime/video/VideoStream.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvane::test {

// A stream that plays nothing: it records what it is asked, and the test reports its statuses.
class FakeVideoStream : public runtime::VideoStream {
public:
    using runtime::VideoStream::play;
    void play(const std::string& url, const runtime::VideoPlayOptions& options) override {
        calls.push_back("play " + url + (options.loop ? " loop" : "") + (options.muted ? " muted" : ""));
    }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    void seek(double seconds) override { calls.push_back("seek " + std::to_string(int(seconds))); }
    void close() override;
    bool isClosed() const override { return closed; }

    // Delivers a report as the player would, on the event thread.
    void report(runtime::VideoStreamStatus status);

    std::vector<std::string> calls;
    bool closed = false;
    // A report that arrives while the stream is being closed.
    std::optional<runtime::VideoStreamStatus> reportOnClose;
};

class FakeVideoPlane : public runtime::VideoPlane {
public:
    void attachStream(std::shared_ptr<runtime::VideoStream> stream) override;
    void setViewport(const runtime::Rectangle& viewport) override { viewport_ = viewport; }
    runtime::Rectangle viewport() const override { return viewport_; }
    std::uint64_t framesShown() const override { return 0; }

    // The plane's render-state report for the attached stream.
    void reportRenderState();

    std::shared_ptr<runtime::VideoStream> attached;
    int attachments = 0;

private:
    runtime::Rectangle viewport_;
};

// The device's video as a test wants it: available or not, with one plane; keeps every stream it
// made.
class FakeVideoService : public runtime::VideoService {
public:
    explicit FakeVideoService(bool available = true) : available_(available) {}

    bool isAvailable() const override { return available_; }
    std::vector<runtime::VideoPlane*> planes() override;
    std::shared_ptr<runtime::VideoStream> createStream() override;

    // Changes the availability and reports it.
    void setAvailable(bool available);

    FakeVideoPlane plane;
    std::vector<std::shared_ptr<FakeVideoStream>> streams;
    // The stream made last, or null.
    FakeVideoStream* stream() const { return streams.empty() ? nullptr : streams.back().get(); }

private:
    bool available_;
};

}  // namespace halvane::test
