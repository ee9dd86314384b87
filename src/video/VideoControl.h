#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/video/VideoStream.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace halvane::runtime {
class Application;
class KeyboardEvent;
class NativeBitmap;
class NativeClickEvent;
class VideoPlane;
}  // namespace halvane::runtime

namespace halvane {

// Plays one video at a time in a rectangle of the stage, on the device's video plane beneath the
// GPU layer. While it plays the GPU renderer rests and a darkened still of the screen, with the
// video's rectangle cut out, stands in for it on the native display list, with the pause symbol
// and the turning buffering indicator. A tap inside pauses, resumes or restarts; a tap outside (or
// on the border), the back key, the end of the video and every failure close it. Every close
// ends with "videoClosed" and the renderer running again.
class VideoControl : public runtime::EventDispatcher {
public:
    static constexpr std::string_view VIDEO_CLOSED = "videoClosed";
    static constexpr std::string_view NOT_AVAILABLE_MESSAGE = "Video is not available on your device";
    static constexpr double SYMBOL_WIDTH_TO_VIDEO_WIDTH_RATIO = 0.07;
    static constexpr double OVERLAY_DARKENING = 0.4;
    // Added to the angle each frame; the indicator turns by half of it.
    static constexpr double BUFFERING_ANGLE_STEP = 0.1;

    // The pictures of the buffering indicator and the pause symbol.
    static runtime::Bitmap BufferingImage();
    static runtime::Bitmap PauseImage();

    // The player on the application's native stage and video.
    static void initInstance(runtime::Application& application);
    static void resetInstance();
    // Null before initInstance.
    static VideoControl* instance();
    // False when there is no instance.
    static bool isAnyVideoLoaded();

    explicit VideoControl(runtime::Application& application);
    ~VideoControl() override;

    // Where the player is: closed; open and waiting for the stream to play (before it starts, and
    // after its connection closed: a tap inside restarts it); playing; paused; closing.
    enum class State { Closed, Waiting, Playing, Paused, Closing };
    State state() const { return state_; }

    // True from a successful loadVideo until the next close.
    bool isVideoLoaded() const { return stream_ != nullptr; }
    bool isStreamPlaying() const { return state_ == State::Playing; }
    bool isStreamPaused() const { return state_ == State::Paused; }

    // True when playback started; false (the player stays closed, a message says why) when the
    // device cannot show video. A player already open is closed first.
    bool loadVideo(std::string_view movieURL, int videoX, int videoY, int videoWidth, int videoHeight,
                   runtime::VideoPlayOptions options = {});
    // Does nothing when closed or already closing.
    void closeVideo();

    // What the player does on each report of its stream.
    enum class Reaction { Nothing, Playing, Paused, Resumed, SeekDone, StartBuffering, StopBuffering, Ended,
                          ConnectionClosed, Failed };
    static Reaction reactionTo(runtime::VideoStreamStatus status);

    bool isVideoAvailable() const { return isVideoAvailable_; }
    bool isClosed() const { return state_ == State::Closed; }
    bool isBuffering() const { return isBuffering_; }
    double bufferingImageAngle() const { return bufferingImageAngle_; }
    runtime::Rectangle videoRectangle() const;
    const std::shared_ptr<runtime::NativeBitmap>& pauseImage() const { return pauseImage_; }
    const std::shared_ptr<runtime::NativeBitmap>& bufferingImage() const { return bufferingImage_; }
    // Null while closed.
    const std::shared_ptr<runtime::NativeBitmap>& nativeStageOverlay() const { return nativeStageOverlay_; }
    runtime::VideoPlane* videoPlane() const { return videoPlane_; }

private:
    void onStreamStatus(runtime::VideoStreamStatus status, const std::string& detail);
    void onRenderState();
    void onClick(const runtime::NativeClickEvent& click);
    void onKeyUp(const runtime::KeyboardEvent& key);
    void buildOverlay();
    void placeSymbols();
    void startBuffering();
    void stopBuffering() { isBuffering_ = false; }
    void bufferingFrameStep();

    runtime::Application& application_;
    // The device's, whatever the player does.
    bool isVideoAvailable_ = false;
    State state_ = State::Closed;
    std::shared_ptr<runtime::VideoStream> stream_;
    runtime::VideoPlane* videoPlane_ = nullptr;
    int videoX_ = 0, videoY_ = 0, videoWidth_ = 0, videoHeight_ = 0;
    std::shared_ptr<runtime::NativeBitmap> nativeStageOverlay_;
    std::shared_ptr<runtime::NativeBitmap> pauseImage_;
    std::shared_ptr<runtime::NativeBitmap> bufferingImage_;
    // The indicator's: the stream may buffer while it waits or plays.
    bool isBuffering_ = false;
    double bufferingImageAngle_ = 0;
    double bufferingImageScale_ = 1;
    int bufferingImageWidth_ = 0, bufferingImageHeight_ = 0;
    double bufferingImageX_ = 0, bufferingImageY_ = 0;
    // The contact that opened the player also goes up as a click of the native stage.
    std::uint64_t openedInFrame_ = 0;

    runtime::Subscription availability_;
    runtime::Subscription streamStatus_;
    runtime::Subscription renderState_;
    runtime::Subscription clicks_;
    runtime::Subscription keyUps_;
    runtime::Subscription bufferingStep_;
};

}  // namespace halvane
