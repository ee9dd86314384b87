#pragma once

#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"

#include <string>
#include <string_view>

namespace halvane::runtime {

// What a progressive-download video stream or its connection reports.
enum class VideoStreamStatus {
    ConnectionSucceeded,
    PlayStart,
    Paused,
    Resumed,
    SeekDone,
    SeekFailed,
    BufferEmpty,
    BufferFull,
    BufferFlush,
    VideoSizeChanged,
    // The end of the video.
    PlayStop,
    // The connection closed without an error (another stream took the player).
    ConnectionClosed,
    // Failures.
    StreamNotFound,
    PlayFailed,
    InvalidFile,
    NoSupportedTrack,
    StreamFailed,
    ConnectionFailed,
    ConnectionRefused,
    ConnectionTimedOut,
    ConnectionShutDown,
};

std::string_view describe(VideoStreamStatus status);

class VideoStreamStatusEvent : public Event {
public:
    static constexpr std::string_view STATUS = "videoStreamStatus";
    VideoStreamStatusEvent(VideoStreamStatus status, std::string detail = {})
        : Event(STATUS), status_(status), detail_(std::move(detail)) {}
    VideoStreamStatus status() const { return status_; }
    // The player's own words, for the debug log.
    const std::string& detail() const { return detail_; }

private:
    VideoStreamStatus status_;
    std::string detail_;
};

// How a video plays: a short loop (a gifv) starts again at its end and makes no sound.
struct VideoPlayOptions {
    bool loop = false;
    bool muted = false;
};

// One video played from an address while it downloads. Every report arrives on the event thread as
// a VideoStreamStatusEvent; none arrives during a call, and none after close().
class VideoStream : public EventDispatcher {
public:
    // Only http and https addresses are played; any other is reported as StreamNotFound.
    virtual void play(const std::string& url, const VideoPlayOptions& options) = 0;
    void play(const std::string& url) { play(url, VideoPlayOptions{}); }
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(double seconds) = 0;
    // Stops the download and playback; idempotent.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
};

// The addresses a stream may play: http and https only, so that an address from the network cannot
// make the player read local files or run other protocols.
bool isPlayableVideoURL(std::string_view url);

}  // namespace halvane::runtime
