/*
 * Runs a video's life from opening to teardown and hands the screen between the GPU renderer and
 * the native stage. Opening starts the stream, puts up the still and the symbols, rests the
 * renderer and attaches the stream to a plane. From then on taps only ask the stream to pause,
 * resume or seek, and the stream's reports move the state. The back key, a tap outside, the end
 * and a failure all meet in one close routine, which undoes the opening and then tells the
 * listeners.
 */
#include "video/VideoControl.h"

#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "runtime/Application.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/render/Renderer.h"
#include "runtime/video/VideoPlane.h"

#include <cmath>
#include <filesystem>

namespace halvane {

namespace {

// The app's picture of that name; a plain disc if it is missing, so the player never lacks one.
runtime::Bitmap assetPicture(const char* name) {
    auto picture = runtime::Bitmap::loadPNG(std::filesystem::path(HALVANE_ASSETS_DIR) / "images" / name);
    if (!picture.isNull()) return picture;
    runtime::log::warning(std::string("video: missing picture ") + name);
    // A radius of 28 around the centre of a 64-pixel square leaves 4 pixels clear on each side.
    runtime::Bitmap disc(64, 64);
    runtime::BitmapPainter painter(disc);
    painter.setColor(0xB0FFFFFF);
    cairo_arc(painter, 32, 32, 28, 0, 2 * M_PI);
    cairo_fill(painter);
    return disc;
}

// Multiplies red, green and blue by the factor; premultiplied pixels scale the same way.
void darken(runtime::Bitmap& picture, double factor) {
    // The factor becomes a whole number of 256ths: 0.4 gives 102, and a channel of 200 becomes 200
    // * 102 >> 8 = 79. It must lie between 0 and 1, since a larger one could carry a channel's
    // bits into its neighbour.
    const int scale = int(std::lround(factor * 256));
    // Rows are stepped by the stride in bytes, which may be more than width times four.
    std::uint8_t* row = picture.data();
    for (int y = 0; y < picture.height(); ++y, row += picture.stride()) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t p = pixel[x];
            const std::uint32_t r = (((p >> 16) & 0xFF) * scale) >> 8;
            const std::uint32_t g = (((p >> 8) & 0xFF) * scale) >> 8;
            const std::uint32_t b = ((p & 0xFF) * scale) >> 8;
            // Alpha is kept, so the picture gets darker but no more transparent.
            pixel[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    picture.markDirty();
}

}  // namespace

runtime::Bitmap VideoControl::BufferingImage() { return assetPicture("Buffering.png"); }

runtime::Bitmap VideoControl::PauseImage() { return assetPicture("Pause.png"); }

void VideoControl::initInstance(runtime::Application& application) {
    // The old control goes first; otherwise the new one would be constructed, and add its symbols,
    // while the old one still held the stage.
    resetInstance();
    runtime::AppContext::current().set(std::make_shared<VideoControl>(application));
}

void VideoControl::resetInstance() { runtime::AppContext::current().erase<VideoControl>(); }

VideoControl* VideoControl::instance() { return runtime::AppContext::current().find<VideoControl>(); }

bool VideoControl::isAnyVideoLoaded() {
    const auto* control = instance();
    return control && control->isVideoLoaded();
}

VideoControl::VideoControl(runtime::Application& application) : application_(application) {
    auto& nativeStage = application_.overlay();
    // Both symbols stay on the native stage, hidden, for as long as the control lives; each video
    // only scales, places and shows them.
    pauseImage_ = nativeStage.add(PauseImage());
    pauseImage_->visible = false;
    bufferingImage_ = nativeStage.add(BufferingImage());
    bufferingImage_->visible = false;

    auto& video = application_.video();
    // The last report so far; the player may have been started before this control.
    isVideoAvailable_ = video.isAvailable();
    availability_ = video.addEventListener<runtime::VideoAvailabilityEvent>(
        runtime::VideoAvailabilityEvent::AVAILABILITY,
        [this](runtime::VideoAvailabilityEvent& e) { isVideoAvailable_ = e.available(); });
}

VideoControl::~VideoControl() {
    // Quietly: nobody listens any more, but the renderer and the stage must be given back.
    removeEventListeners();
    closeVideo();
    auto& nativeStage = application_.overlay();
    nativeStage.remove(pauseImage_);
    nativeStage.remove(bufferingImage_);
}

runtime::Rectangle VideoControl::videoRectangle() const {
    return {double(videoX_), double(videoY_), double(videoWidth_), double(videoHeight_)};
}

bool VideoControl::loadVideo(std::string_view movieURL, int videoX, int videoY, int videoWidth, int videoHeight,
                             runtime::VideoPlayOptions options) {
    auto& video = application_.video();
    // Plane and stream are obtained before anything is changed, so when either is lacking a video
    // already open is left as it was.
    auto planes = isVideoAvailable_ ? video.planes() : std::vector<runtime::VideoPlane*>{};
    auto stream = planes.empty() ? nullptr : video.createStream();
    if (!stream) {
        MessageBox::showMessage(NOT_AVAILABLE_MESSAGE, {}, {}, "OK", "");
        return false;
    }
    // Listeners hear "videoClosed" for the old video here, before the new one has set any state.
    if (!isClosed()) closeVideo();

    // Set before play, because onStreamStatus takes a play report only in an open state.
    state_ = State::Waiting;
    videoX_ = videoX;
    videoY_ = videoY;
    videoWidth_ = videoWidth;
    videoHeight_ = videoHeight;
    openedInFrame_ = application_.frameCount();

    stream_ = std::move(stream);
    // Listening starts before play so that no early report is missed.
    streamStatus_ = stream_->addEventListener<runtime::VideoStreamStatusEvent>(
        runtime::VideoStreamStatusEvent::STATUS,
        [this](runtime::VideoStreamStatusEvent& e) { onStreamStatus(e.status(), e.detail()); });
    stream_->play(std::string(movieURL), options);

    // The still is on the native stage before the GPU layer is hidden, so there is a picture to
    // take the layer's place.
    buildOverlay();
    placeSymbols();

    auto& renderer = application_.renderer();
    renderer.setGpuLayerVisible(false);
    // Without this a tap meant for the player could also reach the app's controls behind the
    // still.
    application_.stage().setTouchable(false);
    renderer.stop();

    videoPlane_ = planes.front();
    // Subscribed before the stream is attached, as attaching may bring the report that
    // onRenderState waits for.
    renderState_ = videoPlane_->addEventListener(runtime::VideoPlaneEvent::RENDER_STATE, [this] { onRenderState(); });
    videoPlane_->attachStream(stream_);

    startBuffering();
    return true;
}

void VideoControl::buildOverlay() {
    auto& renderer = application_.renderer();
    renderer.setBackgroundColor(application_.stage().color());
    runtime::Bitmap still = renderer.renderStageToBitmap();
    // If no still could be made, both edits are skipped and the empty picture is added all the
    // same.
    if (!still.isNull()) {
        darken(still, OVERLAY_DARKENING);
        // The clear rectangle is what lets the video plane underneath show through.
        still.fillRect(videoRectangle(), 0x00000000);
    }
    auto& nativeStage = application_.overlay();
    // Index 0 puts the still beneath the two symbols, which were added by the constructor.
    nativeStageOverlay_ = nativeStage.addAt(std::move(still), 0);

    clicks_ = nativeStage.addEventListener<runtime::NativeClickEvent>(
        runtime::NativeClickEvent::CLICK, [this](runtime::NativeClickEvent& e) { onClick(e); });
    keyUps_ = nativeStage.addEventListener<runtime::KeyboardEvent>(
        runtime::KeyboardEvent::KEY_UP, [this](runtime::KeyboardEvent& e) { onKeyUp(e); });
}

void VideoControl::placeSymbols() {
    const double margin = Constants::DISTANCE_BETWEEN_CONTROLS;
    // Both symbols are squares of this side: a video 640 wide gives 640 * 0.07 = 44.8, cut to 44.
    // A picture 64 pixels wide is then scaled by 44 / 64 = 0.6875.
    const int width = int(videoWidth_ * SYMBOL_WIDTH_TO_VIDEO_WIDTH_RATIO);

    // The video's left edge is taken to be the stage's.
    const auto& pause = pauseImage_->bitmap();
    // Width and height are scaled separately, so a picture that is not square is stretched to one;
    // the test avoids dividing by zero for an empty picture.
    pauseImage_->scaleX = pause.width() > 0 ? double(width) / pause.width() : 1;
    pauseImage_->scaleY = pause.height() > 0 ? double(width) / pause.height() : 1;
    pauseImage_->x = videoWidth_ - margin - width;
    pauseImage_->y = videoY_ + margin;
    pauseImage_->visible = false;

    const auto& buffering = bufferingImage_->bitmap();
    bufferingImage_->rotation = 0;
    bufferingImageWidth_ = width;
    bufferingImageHeight_ = width;
    bufferingImageScale_ = buffering.width() > 0 ? double(width) / buffering.width() : 1;
    bufferingImage_->scaleX = bufferingImageScale_;
    bufferingImage_->scaleY = buffering.height() > 0 ? double(width) / buffering.height() : 1;
    // The pivot is in the picture's own unscaled pixels, at its centre, so that the indicator
    // turns in place.
    bufferingImage_->pivot = {buffering.width() / 2.0, buffering.height() / 2.0};
    bufferingImageX_ = videoWidth_ - margin - width;
    bufferingImageY_ = videoY_ + videoHeight_ - margin - width;
    // With a centred pivot, x and y name the centre and not the corner, hence the added half: 22
    // for a side of 44.
    bufferingImage_->x = bufferingImageX_ + width / 2.0;
    bufferingImage_->y = bufferingImageY_ + width / 2.0;
}

void VideoControl::onRenderState() {
    // One report per video is enough: the listener lets go, then the plane gets its rectangle.
    renderState_.reset();
    if (videoPlane_) videoPlane_->setViewport(videoRectangle());
    // The native stage keeps its top-left alignment: nothing to nudge on the desktop.
}

// --- the buffering indicator ----------------------------------------------------------------------

void VideoControl::startBuffering() {
    if (isBuffering_) return;
    isBuffering_ = true;
    // stopBuffering only clears the flag, so the hook may still be there when buffering starts
    // again before the next frame; it is then kept and carries on.
    if (!bufferingStep_.active())
        bufferingStep_ = application_.addFrameHook([this](double) { bufferingFrameStep(); });
}

void VideoControl::bufferingFrameStep() {
    // The frame after buffering stops hides the indicator and removes the hook, so nothing runs
    // per frame while the stream plays smoothly.
    if (!isBuffering_) {
        bufferingImage_->visible = false;
        bufferingStep_.reset();
        return;
    }
    bufferingImage_->visible = true;
    // The angle is not reset between videos: the next one turns on from where the last stopped.
    bufferingImageAngle_ += BUFFERING_ANGLE_STEP;
    // Scaled, turned about its own centre, then moved to its place.
    bufferingImage_->rotation = 0.5 * bufferingImageAngle_;
}

// --- taps, keys and the stream's reports ----------------------------------------------------------

void VideoControl::onClick(const runtime::NativeClickEvent& click) {
    // The tap that opened the player arrives in the same frame; if it lay outside the rectangle,
    // it would close the video at once.
    if (isClosed() || application_.frameCount() == openedInFrame_) return;
    const double x = click.stageX(), y = click.stageY();
    // The comparisons are strict: with x 100 and width 200, positions between 100 and 300 are
    // inside, while 100 and 300 themselves close the player.
    const bool inside = x > videoX_ && x < videoX_ + videoWidth_ && y > videoY_ && y < videoY_ + videoHeight_;
    if (!inside) return closeVideo();
    // The symbol changes at once, but state_ waits for the stream's report, so it follows what the
    // stream really did.
    if (state_ == State::Playing) {
        stream_->pause();
        pauseImage_->visible = true;
    } else if (state_ == State::Paused) {
        stream_->resume();
        pauseImage_->visible = false;
    } else {
        // While waiting, a tap goes back to the start; the SeekDone report then makes the state
        // Playing.
        stream_->seek(0);
    }
}

void VideoControl::onKeyUp(const runtime::KeyboardEvent& key) {
    if (key.keyCode() == runtime::KeyboardEvent::BACK) closeVideo();
}

VideoControl::Reaction VideoControl::reactionTo(runtime::VideoStreamStatus status) {
    using S = runtime::VideoStreamStatus;
    // With no default case, compilers that check enum switches can point out a status added later;
    // the return below covers values outside the enum.
    switch (status) {
        case S::PlayStart: return Reaction::Playing;
        case S::Paused: return Reaction::Paused;
        case S::Resumed: return Reaction::Resumed;
        case S::SeekDone: return Reaction::SeekDone;
        case S::BufferEmpty: return Reaction::StartBuffering;
        case S::BufferFull: return Reaction::StopBuffering;
        case S::PlayStop: return Reaction::Ended;
        case S::ConnectionClosed: return Reaction::ConnectionClosed;
        case S::StreamNotFound:
        case S::PlayFailed:
        case S::InvalidFile:
        case S::NoSupportedTrack:
        case S::StreamFailed:
        case S::ConnectionFailed:
        case S::ConnectionRefused:
        case S::ConnectionTimedOut:
        case S::ConnectionShutDown: return Reaction::Failed;
        case S::ConnectionSucceeded:
        case S::SeekFailed:
        case S::BufferFlush:
        case S::VideoSizeChanged: return Reaction::Nothing;
    }
    return Reaction::Nothing;
}

void VideoControl::onStreamStatus(runtime::VideoStreamStatus status, const std::string& detail) {
    // A report that comes while the player closes leaves it closing.
    const bool open = state_ == State::Waiting || state_ == State::Playing || state_ == State::Paused;
    switch (reactionTo(status)) {
        case Reaction::Playing:
        case Reaction::SeekDone:
        case Reaction::Resumed:
            if (open) state_ = State::Playing;
            break;
        case Reaction::Paused:
            if (open) state_ = State::Paused;
            break;
        case Reaction::StartBuffering:
            // Buffering is kept apart from state_, so a stream that runs dry while playing still
            // counts as playing and a tap pauses it.
            startBuffering();
            break;
        case Reaction::StopBuffering:
            stopBuffering();
            break;
        case Reaction::ConnectionClosed:
            // A paused stream stays paused: a tap resumes it.
            if (state_ == State::Playing) state_ = State::Waiting;
            break;
        case Reaction::Ended:
            closeVideo();
            break;
        case Reaction::Failed:
            // A failure is only logged; listeners get the same "videoClosed" as for a video that
            // ended.
            runtime::log::debug("Problem with the video: " + std::string(runtime::describe(status)) +
                                (detail.empty() ? "" : " (" + detail + ")"));
            closeVideo();
            break;
        case Reaction::Nothing:
            break;
    }
}

void VideoControl::closeVideo() {
    if (state_ == State::Closed || state_ == State::Closing) return;
    // Set first so that a call arriving during the teardown returns at the check above.
    state_ = State::Closing;

    stopBuffering();
    pauseImage_->visible = false;

    renderState_.reset();
    if (videoPlane_) {
        // The plane is not owned here: it is detached from the stream and forgotten before the
        // stream is closed.
        videoPlane_->attachStream(nullptr);
        videoPlane_ = nullptr;
    }
    if (stream_) {
        // The listener goes before close, so the stream's own closing reports do not come back
        // here.
        streamStatus_.reset();
        stream_->close();
        stream_.reset();
    }
    if (nativeStageOverlay_) {
        application_.overlay().remove(nativeStageOverlay_);
        nativeStageOverlay_.reset();
    }
    clicks_.reset();
    keyUps_.reset();

    // A video that ends in the background leaves the renderer to the next activation; in a window
    // that shows, the app draws again even if no window manager has activated it.
    auto& renderer = application_.renderer();
    if (!renderer.isRunning() && (application_.isActive() || application_.isShownToUser())) renderer.start();
    renderer.setGpuLayerVisible(true);
    application_.stage().setTouchable(true);

    // The state is Closed before the event goes out, and nothing follows it, so a listener may
    // open the next video straight from its handler.
    state_ = State::Closed;
    dispatchEventWith(VIDEO_CLOSED);
}

}  // namespace halvane
