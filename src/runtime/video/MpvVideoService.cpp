/*
 * Plays videos through one libmpv player shared by all streams, drawing its frames in software
 * into memory and copying them to an SDL texture. A background thread creates the player and then
 * renders frames, while requests, mpv's events and reports to listeners are handled on the event
 * thread through posted tasks. A stream's request carries its serial to mpv; the reply brings back
 * a playlist entry id, by which later file events find the stream. Finished frames pass from the
 * back buffer to the front buffer under a mutex. Shutting down joins the thread before the plane
 * and the player are destroyed.
 */
#include "runtime/video/MpvVideoService.h"

#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/video/VideoStream.h"
#include "runtime/window/GraphicsContext.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef HALVANE_HAVE_MPV
#include <mpv/client.h>
#include <mpv/render.h>
#endif

namespace halvane::runtime {

#ifdef HALVANE_HAVE_MPV

namespace {

// Reply tags: the stream's serial times four plus the kind of request.
enum RequestKind : std::uint64_t { LoadRequest = 0, SeekRequest = 1, OtherRequest = 2 };
// Stream 7's seek is tagged 29; the reply handler gets the stream back as 29 / 4 = 7 and the kind
// as 29 % 4 = 1.
constexpr std::uint64_t tag(std::uint64_t serial, RequestKind kind) { return serial * 4 + kind; }

// These ids come back only with property changes, which are handled apart from command replies, so
// they cannot be confused with request tags.
constexpr std::uint64_t PAUSE_PROPERTY = 1;
constexpr std::uint64_t CACHE_WAIT_PROPERTY = 2;

// 64-byte aligned rows and pointer, so mpv's converters take their fast paths.
struct FramePixels {
    // Memory from std::aligned_alloc must be released with free, not delete.
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data;
    std::size_t capacity = 0;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    // Sets the size for the next frame and grows the buffer only when needed; the old pixels are
    // not kept. Rows are rounded up to 64 bytes: 100 pixels take 400 bytes and get a stride of
    // 448. That also makes the total a multiple of 64, as aligned_alloc expects. If memory runs
    // out, data is null and the caller has to check it.
    void reserve(int w, int h) {
        width = w;
        height = h;
        stride = (std::size_t(w) * 4 + 63) / 64 * 64;
        const std::size_t needed = stride * std::size_t(h);
        if (needed > capacity) {
            data.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, needed)));
            capacity = data ? needed : 0;
        }
    }
};

// mpv's error code is coarse, so the text of its log lines is tried first, and the order of the
// tests matters: "HTTP error 404" must be caught as not found before the general "HTTP error"
// test. In the same way "HTTP error 403" counts as refused, while "HTTP error 500" falls through
// to a failed connection. The code decides only when no phrase matches.
VideoStreamStatus classifyFailure(int error, const std::string& messages) {
    auto has = [&](const char* text) { return messages.find(text) != std::string::npos; };
    if (has("404") || has("No such file") || has("Not Found") || has("not found")) return VideoStreamStatus::StreamNotFound;
    if (has("timed out") || has("Timeout") || has("timeout")) return VideoStreamStatus::ConnectionTimedOut;
    if (has("Connection refused") || has("403") || has("401")) return VideoStreamStatus::ConnectionRefused;
    if (has("HTTP error") || has("Connection to") || has("resolve") || has("Network")) return VideoStreamStatus::ConnectionFailed;
    switch (error) {
        case MPV_ERROR_UNKNOWN_FORMAT: return VideoStreamStatus::InvalidFile;
        case MPV_ERROR_NOTHING_TO_PLAY: return VideoStreamStatus::NoSupportedTrack;
        case MPV_ERROR_LOADING_FAILED: return VideoStreamStatus::StreamFailed;
        default: return VideoStreamStatus::PlayFailed;
    }
}

}  // namespace

class MpvStream;

// Posted tasks hold this weakly and do nothing once it is gone. The background thread uses a plain
// pointer instead, so shutdown has to join it before the last owner lets go.
struct MpvVideoService::Core : std::enable_shared_from_this<Core> {
    class Plane;

    Core(TaskQueue& tasks, Options options) : tasks(tasks), options(options) {}

    void start();
    void shutdown();
    void renderLoop();
    void onStarted();
    void drainEvents();
    void handle(const mpv_event& event);
    std::shared_ptr<MpvStream> streamWithSerial(std::uint64_t serial);
    std::shared_ptr<MpvStream> streamWithEntry(std::int64_t entry);
    void load(MpvStream& stream);
    void command(std::uint64_t replyTag, std::initializer_list<const char*> args);
    void report(MpvStream& stream, VideoStreamStatus status, std::string detail = {});

    TaskQueue& tasks;
    const Options options;
    MpvVideoService* owner = nullptr;  // event thread; null once the service is gone

    // Written by the start-up thread before it posts onStarted, read on the event thread after.
    mpv_handle* mpv = nullptr;
    // Used and freed on the background thread that created it.
    mpv_render_context* render = nullptr;
    std::thread thread;

    std::mutex mutex;  // guards the fields down to framesReady
    std::condition_variable wake;
    bool stopping = false;
    // Set by mpv's update callback and cleared by the render loop; several updates before the loop
    // wakes count as one.
    bool updatePending = false;
    // The size wanted for frames, from the plane's viewport. Zero in either direction means that
    // there is no place to show them.
    int targetWidth = 0;
    int targetHeight = 0;
    // The render thread fills the back buffer without the lock, since nobody else reads it. The
    // front buffer is read and swapped only with the lock held.
    FramePixels back;
    FramePixels front;
    // True from the swap until the frame is taken for upload or discarded by a change of stream.
    bool frontFresh = false;
    // Keeps at most one task of its kind waiting in the queue, however often mpv signals. The task
    // clears its flag before it looks for work, so a signal that comes later posts a new one.
    std::atomic<bool> drainPosted{false};
    std::atomic<bool> wakePosted{false};

    // Event thread only.
    bool ready = false;
    // Ready means that start-up has ended, well or badly; available tells which. Dead is set when
    // mpv shuts itself down and is never cleared.
    bool available = false;
    bool dead = false;
    std::uint64_t nextSerial = 1;
    // The serial of the stream that last sent a file to the player; only that stream may stop it.
    std::uint64_t latestLoad = 0;
    // Weak, so that a stream lives only as long as its users keep it. Closing a stream removes its
    // entry.
    std::map<std::uint64_t, std::weak_ptr<MpvStream>> streams;
    // The playlist entry that mpv is playing, or 0 for none.
    std::int64_t activeEntry = 0;
    std::string recentMessages;
    // Failures wait for the end of the drain: mpv's log lines that say why may come after them.
    struct PendingFailure {
        std::weak_ptr<MpvStream> stream;
        int error;
        std::string messages;
    };
    std::vector<PendingFailure> pendingFailures;
    std::unique_ptr<Plane> plane;
};

// One request to play one address. Its flags follow the request through the player and are changed
// on the event thread; once closed, it reports nothing more.
class MpvStream final : public VideoStream, public std::enable_shared_from_this<MpvStream> {
public:
    MpvStream(std::weak_ptr<MpvVideoService::Core> core, std::uint64_t serial) : core_(std::move(core)), serial(serial) {}
    ~MpvStream() override { close(); }

    using VideoStream::play;
    void play(const std::string& url, const VideoPlayOptions& options) override;
    void pause() override { setPaused(true); }
    void resume() override { setPaused(false); }
    void seek(double seconds) override;
    void close() override;
    bool isClosed() const override { return closed; }

    void setPaused(bool paused);
    // Whether mpv is playing this stream's file now.
    bool isActive(const MpvVideoService::Core& core) const { return entry != 0 && core.activeEntry == entry; }

    std::weak_ptr<MpvVideoService::Core> core_;
    const std::uint64_t serial;
    std::string url;
    VideoPlayOptions options;
    // Stays 0 until the reply to the load request brings the id, so a stream without one never
    // counts as active.
    std::int64_t entry = 0;
    bool closed = false;
    // Set by the first accepted play call; later calls are ignored. It differs from loadSent while
    // the player is still starting up.
    bool requested = false;
    bool loadSent = false;
    bool loaded = false;
    bool awaitingFirstFrames = false;
    bool pausedReported = false;
    bool cacheStalled = false;
    bool seeking = false;
};

class MpvVideoService::Core::Plane final : public VideoPlane {
public:
    explicit Plane(Core& core) : core_(core) {}
    ~Plane() override { dropTexture(); }

    void attachStream(std::shared_ptr<VideoStream> stream) override {
        // A null stream, or one of another service, leaves the plane detached.
        attached_ = std::dynamic_pointer_cast<MpvStream>(stream);
        clearFrames();
        if (!attached_) return;
        // The event is dispatched from a task, not inside this call. By then another stream may be
        // attached, so the task goes on only if the plane still holds the same one.
        core_.tasks.post([weak = core_.weak_from_this(), stream = std::weak_ptr(attached_)] {
            auto core = weak.lock();
            if (!core || !core->plane) return;
            auto& plane = *core->plane;
            if (plane.attached_ != stream.lock() || !plane.attached_) return;
            VideoPlaneEvent event(VideoPlaneEvent::RENDER_STATE);
            plane.dispatchEvent(event);
        });
    }
    // Only the size is shared with the render thread, which is why it alone needs the lock.
    // Fractions are cut off and negative sizes become 0: a width of 640.9 asks for 640 pixels.
    void setViewport(const Rectangle& viewport) override {
        viewport_ = viewport;
        std::lock_guard lock(core_.mutex);
        core_.targetWidth = std::max(0, int(viewport.width));
        core_.targetHeight = std::max(0, int(viewport.height));
    }
    Rectangle viewport() const override { return viewport_; }
    std::uint64_t framesShown() const override { return framesShown_; }

    bool isShowing() const { return attached_ != nullptr && !attached_->isClosed(); }
    const std::shared_ptr<MpvStream>& attached() const { return attached_; }

    // Frames made before the attached stream's file was loaded belong to an earlier one.
    void clearFrames() {
        {
            // The pixels may stay in the buffer; without the flag nobody takes them.
            std::lock_guard lock(core_.mutex);
            core_.frontFresh = false;
        }
        framesShown_ = 0;
        // Keeps the previous stream's picture, still in the texture, from being drawn.
        uploaded_ = false;
    }

    // A new frame of the attached stream has reached the event thread.
    void takeFrame() {
        // Only counts the frame and leaves it fresh, because the upload waits for the next draw.
        // Frames that replaced each other before this task ran count once.
        if (!isShowing() || !attached_->loaded) return;
        std::lock_guard lock(core_.mutex);
        if (core_.frontFresh) ++framesShown_;
    }

    void draw(SDL_Renderer* renderer) {
        if (!isShowing()) return;
        {
            // The lock is held through the upload, since the render thread could otherwise swap
            // the buffer away while SDL reads it.
            std::lock_guard lock(core_.mutex);
            if (core_.frontFresh && attached_->loaded) {
                const auto& frame = core_.front;
                // A texture belongs to one renderer and has a fixed size, so a change of either
                // calls for a new one.
                if (!texture_ || textureWidth_ != frame.width || textureHeight_ != frame.height || renderer_ != renderer) {
                    dropTexture();
                    // SDL's RGB888 has 32 bits per pixel with the top byte unused, which in
                    // little-endian memory is the byte order blue, green, red, padding of mpv's
                    // "bgr0".
                    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                 frame.width, frame.height);
                    renderer_ = renderer;
                    textureWidth_ = frame.width;
                    textureHeight_ = frame.height;
                }
                if (texture_ && SDL_UpdateTexture(texture_, nullptr, frame.data.get(), int(frame.stride)) == 0)
                    uploaded_ = true;
                core_.frontFresh = false;
            }
        }
        if (!texture_ || !uploaded_) return;
        // Drawn at the frame's own size, without scaling; the frame was rendered for the size of
        // the viewport.
        SDL_Rect target{int(viewport_.x), int(viewport_.y), textureWidth_, textureHeight_};
        SDL_RenderCopy(renderer, texture_, nullptr, &target);
    }

    void dropTexture() {
        // A texture outlived by its renderer went with it.
        auto* context = GraphicsContext::current();
        if (texture_ && context && context->sdlRenderer() == renderer_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        renderer_ = nullptr;
    }

private:
    Core& core_;
    std::shared_ptr<MpvStream> attached_;
    Rectangle viewport_;
    SDL_Texture* texture_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    std::uint64_t framesShown_ = 0;
    bool uploaded_ = false;
};

// --- start-up, render thread and shutdown ---------------------------------------------------------

void MpvVideoService::Core::start() {
    // The plane exists before the thread starts, so the first frame task can find it.
    plane = std::make_unique<Plane>(*this);
    thread = std::thread([this, self = weak_from_this()] {
        mpv_handle* handle = mpv_create();
        if (handle) {
            // Has to outlive the settings list, which holds a pointer into it.
            const std::string timeout = std::to_string(options.networkTimeoutSeconds);
            const std::pair<const char*, const char*> settings[] = {
                {"config", "no"}, {"terminal", "no"}, {"idle", "yes"},
                {"vo", "libmpv"}, {"hwdec", "no"}, {"keep-open", "no"}, {"input-default-bindings", "no"},
                {"input-vo-keyboard", "no"}, {"osc", "no"}, {"load-scripts", "no"}, {"ytdl", "no"},
                {"load-unsafe-playlists", "no"}, {"sub-auto", "no"}, {"audio-display", "no"},
                // A video's host is checked as any https host is, against the system's certificates.
                {"tls-verify", "yes"},
                // A video is one file: no playlist, reference or archive leads anywhere else.
                {"access-references", "no"},
                // A download that breaks off is a failure, not a storm of new requests for the rest.
                {"stream-lavf-o", "reconnect=0,reconnect_streamed=0,reconnect_on_network_error=0"},
                {"network-timeout", timeout.c_str()}, {"ao", options.nullAudio ? "null" : "pulse,alsa,null"},
            };
            // Set before mpv_initialize, because some of them, such as config, have no effect
            // afterwards. An option that this mpv does not know is passed over.
            for (const auto& [name, value] : settings) mpv_set_option_string(handle, name, value);
            // A null handle is how failure reaches the event thread: onStarted sees it and marks
            // the player unavailable.
            if (mpv_initialize(handle) < 0) {
                mpv_terminate_destroy(handle);
                handle = nullptr;
            }
        }
        mpv_render_context* context = nullptr;
        if (handle) {
            mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&context, handle, params) < 0) {
                mpv_terminate_destroy(handle);
                handle = nullptr;
                context = nullptr;
            }
        }
        if (handle) {
            // These lines are what classifyFailure later searches for the cause of a failure.
            mpv_request_log_messages(handle, "warn");
            mpv_observe_property(handle, PAUSE_PROPERTY, "pause", MPV_FORMAT_FLAG);
            mpv_observe_property(handle, CACHE_WAIT_PROPERTY, "paused-for-cache", MPV_FORMAT_FLAG);
            // mpv calls this from its own threads and forbids calling its API inside, so the
            // callback only posts a task that reads the events.
            mpv_set_wakeup_callback(
                handle,
                [](void* data) {
                    auto* core = static_cast<Core*>(data);
                    if (core->drainPosted.exchange(true)) return;
                    core->tasks.post([weak = core->weak_from_this()] {
                        if (auto alive = weak.lock()) alive->drainEvents();
                    });
                },
                this);
            mpv_render_context_set_update_callback(
                context,
                [](void* data) {
                    auto* core = static_cast<Core*>(data);
                    {
                        // Setting the flag under the mutex keeps the wake-up from slipping in
                        // between the render loop's test and its sleep.
                        std::lock_guard lock(core->mutex);
                        core->updatePending = true;
                    }
                    core->wake.notify_one();
                },
                this);
        }
        mpv = handle;
        render = context;
        // Posted before the render loop, which does not return until shutdown. The handle and the
        // render context are already stored, so the task finds them set.
        tasks.post([self] {
            if (auto alive = self.lock()) alive->onStarted();
        });
        if (context) renderLoop();
        // libmpv wants the render context freed before the player is destroyed; shutdown joins
        // this thread first, which gives that order.
        if (context) mpv_render_context_free(context);
    });
}

void MpvVideoService::Core::renderLoop() {
    FramePixels scratch;
    for (;;) {
        int width = 0, height = 0;
        {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping, so a stop or an update that was signalled
            // earlier is not missed.
            wake.wait(lock, [this] { return stopping || updatePending; });
            if (stopping) return;
            updatePending = false;
            width = targetWidth;
            height = targetHeight;
        }
        // mpv also signals updates that bring no new frame; those need no rendering.
        if (!(mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME)) continue;
        // Without a place to show it, the frame is still drawn (small) so that playback goes on.
        const bool shown = width > 0 && height > 0;
        FramePixels& target = shown ? back : scratch;
        target.reserve(shown ? width : 16, shown ? height : 16);
        if (!target.data) continue;
        // The parameters below hold addresses of these locals, so they must live until the render
        // call returns. mpv reads the stride as a size_t.
        int size[2] = {target.width, target.height};
        std::size_t stride = target.stride;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, target.data.get()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // A frame drawn only to keep playback going ends here and never reaches the front buffer.
        if (mpv_render_context_render(render, params) < 0 || !shown) continue;
        {
            std::lock_guard lock(mutex);
            // Swaps pointers and sizes, not pixels. The old front buffer becomes the next one to
            // draw into, so its memory is used again.
            std::swap(back, front);
            frontFresh = true;
        }
        // The event thread takes the frame; it is uploaded only when the layers are drawn (headless
        // runs draw only when a picture is asked for).
        if (!wakePosted.exchange(true)) {
            tasks.post([weak = weak_from_this()] {
                auto alive = weak.lock();
                if (!alive) return;
                alive->wakePosted = false;
                if (alive->plane) alive->plane->takeFrame();
            });
        }
    }
}

// The order matters. Listeners are cut off first, then the thread is stopped and joined, so
// nothing renders any more when the plane and the player go. If the thread is still starting up,
// it sees the stop flag on entering its loop and leaves at once.
void MpvVideoService::Core::shutdown() {
    owner = nullptr;
    // Marked directly instead of by close(), which would erase from the map during this loop.
    // Streams that outlive the service then find themselves closed.
    for (auto& [serial, weak] : streams)
        if (auto stream = weak.lock()) stream->closed = true;
    streams.clear();
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    plane.reset();
    if (mpv) {
        // Stops new wake-ups from reaching this object while the player is taken down.
        mpv_set_wakeup_callback(mpv, nullptr, nullptr);
        mpv_terminate_destroy(mpv);
        mpv = nullptr;
    }
}

void MpvVideoService::Core::onStarted() {
    // Set even when start-up failed, so that later play calls are answered at once instead of
    // waiting for a player that will not come.
    ready = true;
    available = mpv != nullptr;
    if (!available) log::warning("video: the player could not be started");
    // Streams asked to play before the player was up. A copy: a listener may close its stream.
    std::vector<std::weak_ptr<MpvStream>> waiting;
    for (auto& [serial, weak] : streams) waiting.push_back(weak);
    for (auto& weak : waiting) {
        auto stream = weak.lock();
        // Tested again for each stream, because a report to an earlier one may have closed it or
        // made it play. Streams are taken in order of serial, so if several wait, each load
        // replaces the one before and the newest plays.
        if (!stream || stream->closed || !stream->requested || stream->loadSent) continue;
        if (available) {
            load(*stream);
        } else {
            report(*stream, VideoStreamStatus::PlayFailed, "no video player");
        }
    }
    if (owner) {
        VideoAvailabilityEvent event(available);
        owner->dispatchEvent(event);
    }
    // Events signalled before this point were left in mpv's queue because ready was false; no new
    // wake-up may come for them.
    drainEvents();
}

// --- requests -------------------------------------------------------------------------------------

void MpvVideoService::Core::command(std::uint64_t replyTag, std::initializer_list<const char*> args) {
    // A command without a working player is dropped silently.
    if (!ready || !mpv || dead) return;
    std::vector<const char*> argv(args);
    // mpv finds the end of the arguments by a null pointer.
    argv.push_back(nullptr);
    mpv_command_async(mpv, replyTag, argv.data());
}

// Sends the settings ahead of the file, so that they are in place when it opens. The streams share
// one player, and each load takes it over from the last.
void MpvVideoService::Core::load(MpvStream& stream) {
    stream.loadSent = true;
    stream.awaitingFirstFrames = true;
    latestLoad = stream.serial;
    // The last stream may have been left paused.
    command(tag(stream.serial, OtherRequest), {"set", "pause", "no"});
    // Set for every file, so a loop's settings never carry over to the next video.
    command(tag(stream.serial, OtherRequest), {"set", "loop-file", stream.options.loop ? "inf" : "no"});
    command(tag(stream.serial, OtherRequest), {"set", "mute", stream.options.muted ? "yes" : "no"});
    // "replace" ends the file now playing, and its own stream hears of that through the
    // end-of-file event. The load tag makes the reply handler look for the new entry id.
    command(tag(stream.serial, LoadRequest), {"loadfile", stream.url.c_str(), "replace"});
}

void MpvVideoService::Core::report(MpvStream& stream, VideoStreamStatus status, std::string detail) {
    // Every status report passes here, so this one test silences a closed stream, even for tasks
    // that were posted before it closed.
    if (stream.closed) return;
    // The stream may be let go by a listener; it stays alive until the report is delivered.
    auto keep = stream.shared_from_this();
    VideoStreamStatusEvent event(status, std::move(detail));
    stream.dispatchEvent(event);
}

void MpvStream::play(const std::string& address, const VideoPlayOptions& playOptions) {
    auto core = core_.lock();
    // A stream plays once; for another video a new stream is needed.
    if (closed || requested || !core) return;
    requested = true;
    url = address;
    options = playOptions;
    // A bad address gives StreamNotFound even when the player is down as well; a good address
    // without a player gives PlayFailed.
    if (!isPlayableVideoURL(url) || core->dead || (core->ready && !core->available)) {
        const auto status = isPlayableVideoURL(url) ? VideoStreamStatus::PlayFailed : VideoStreamStatus::StreamNotFound;
        // Reports never arrive during a call.
        core->tasks.post([weak = weak_from_this(), status] {
            auto self = weak.lock();
            auto alive = self ? self->core_.lock() : nullptr;
            if (alive) alive->report(*self, status, "this address cannot be played");
        });
        return;
    }
    // While the player is still starting, the request is only recorded and onStarted sends it.
    if (core->ready) core->load(*this);
}

void MpvStream::setPaused(bool paused) {
    auto core = core_.lock();
    // Ignored unless this stream's file is playing, since the pause would otherwise hit another
    // stream. Paused and Resumed are reported when mpv confirms the change, not here.
    if (closed || !core || !isActive(*core)) return;
    core->command(tag(serial, OtherRequest), {"set", "pause", paused ? "yes" : "no"});
}

void MpvStream::seek(double seconds) {
    auto core = core_.lock();
    if (closed || !core) return;
    if (!isActive(*core) || !loaded) {
        core->tasks.post([weak = weak_from_this()] {
            auto self = weak.lock();
            auto alive = self ? self->core_.lock() : nullptr;
            if (alive) alive->report(*self, VideoStreamStatus::SeekFailed, "nothing to seek in");
        });
        return;
    }
    // Marks the next playback restart as the end of this seek, so that it reports SeekDone.
    seeking = true;
    // A negative position seeks to the start: -3 is sent as "0.000000".
    const std::string to = std::to_string(std::max(0.0, seconds));
    core->command(tag(serial, SeekRequest), {"seek", to.c_str(), "absolute"});
}

void MpvStream::close() {
    if (closed) return;
    // Set before anything else, so the events that the stop command causes are not reported to
    // this stream.
    closed = true;
    auto core = core_.lock();
    if (!core) return;
    // Stops only what this stream started: a later stream may already own the player.
    if (loadSent && core->latestLoad == serial) core->command(tag(serial, OtherRequest), {"stop"});
    core->streams.erase(serial);
}

// --- mpv's events ---------------------------------------------------------------------------------

std::shared_ptr<MpvStream> MpvVideoService::Core::streamWithSerial(std::uint64_t serial) {
    // Null both for a closed stream and for one whose last user has let it go.
    auto found = streams.find(serial);
    return found == streams.end() ? nullptr : found->second.lock();
}

std::shared_ptr<MpvStream> MpvVideoService::Core::streamWithEntry(std::int64_t entry) {
    // Streams still waiting for their id have entry 0 and would match by mistake.
    if (entry == 0) return nullptr;
    for (auto& [serial, weak] : streams)
        if (auto stream = weak.lock(); stream && stream->entry == entry) return stream;
    return nullptr;
}

void MpvVideoService::Core::drainEvents() {
    // Cleared before reading, so a signal that arrives during the drain posts another one instead
    // of being lost.
    drainPosted = false;
    // onStarted drains what came before it.
    if (!ready) return;
    // Tested on every round: an event may mark the player dead, or a listener may shut the service
    // down, which clears the handle.
    while (mpv && !dead) {
        // A timeout of 0 returns at once when the queue is empty. The event's data is valid only
        // until the next call, so each event is handled before the next is read.
        mpv_event* event = mpv_wait_event(mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
    // The list is moved out first, so that a listener which causes changes to it cannot disturb
    // this loop.
    for (auto& failure : std::exchange(pendingFailures, {})) {
        auto stream = failure.stream.lock();
        if (!stream) continue;
        const auto status = classifyFailure(failure.error, failure.messages);
        report(*stream, status, failure.messages.empty() ? mpv_error_string(failure.error) : failure.messages);
    }
}

void MpvVideoService::Core::handle(const mpv_event& event) {
    auto active = [this] { return streamWithEntry(activeEntry); };
    switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY: {
            const std::uint64_t serial = event.reply_userdata / 4;
            const auto kind = RequestKind(event.reply_userdata % 4);
            auto stream = streamWithSerial(serial);
            if (!stream) return;
            if (kind == LoadRequest) {
                // mpv refused the command itself; no file events follow, so this is the only
                // report.
                if (event.error < 0) return report(*stream, VideoStreamStatus::PlayFailed, mpv_error_string(event.error));
                // The reply to loadfile is a map with the id of the new playlist entry, which ties
                // later file events to this stream.
                const auto& result = static_cast<const mpv_event_command*>(event.data)->result;
                if (result.format != MPV_FORMAT_NODE_MAP) return;
                for (int i = 0; i < result.u.list->num; ++i)
                    if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0)
                        stream->entry = result.u.list->values[i].u.int64;
                // Its file may have started before the reply came.
                if (stream->isActive(*this)) report(*stream, VideoStreamStatus::ConnectionSucceeded);
            } else if (kind == SeekRequest && event.error < 0) {
                // Otherwise a later restart would report a seek that failed as done.
                stream->seeking = false;
                report(*stream, VideoStreamStatus::SeekFailed, mpv_error_string(event.error));
            }
            return;
        }
        case MPV_EVENT_START_FILE: {
            activeEntry = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            // Lines about the previous file must not explain a failure of this one.
            recentMessages.clear();
            // Finds no stream if the load reply has not arrived yet; the reply handler then makes
            // this report, so whichever comes second gives it.
            if (auto stream = active()) report(*stream, VideoStreamStatus::ConnectionSucceeded);
            return;
        }
        case MPV_EVENT_FILE_LOADED:
            if (auto stream = active()) {
                // From here on the plane accepts frames. Those left over are discarded before
                // PlayStart is reported, so the count starts at this file's first frame.
                stream->loaded = true;
                if (plane && plane->attached() == stream) plane->clearFrames();
                report(*stream, VideoStreamStatus::PlayStart);
            }
            return;
        case MPV_EVENT_PLAYBACK_RESTART:
            // mpv sends this both when a file begins to play and after a seek, so the two flags
            // tell which one ended. Each is cleared before its report, so a listener that seeks
            // again sets a fresh one.
            if (auto stream = active()) {
                if (stream->seeking) {
                    stream->seeking = false;
                    report(*stream, VideoStreamStatus::SeekDone);
                }
                if (stream->awaitingFirstFrames) {
                    stream->awaitingFirstFrames = false;
                    report(*stream, VideoStreamStatus::BufferFull);
                }
            }
            return;
        case MPV_EVENT_VIDEO_RECONFIG:
            if (auto stream = active(); stream && stream->loaded) report(*stream, VideoStreamStatus::VideoSizeChanged);
            return;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto& property = *static_cast<const mpv_event_property*>(event.data);
            auto stream = active();
            // The value is an int only under the flag format; a property that is unavailable comes
            // with another format and no usable data.
            if (!stream || property.format != MPV_FORMAT_FLAG || !stream->loaded) return;
            const bool on = *static_cast<const int*>(property.data) != 0;
            if (event.reply_userdata == PAUSE_PROPERTY) {
                // Observing a property also delivers its current value. Comparing with what was
                // last reported keeps that first "not paused" and any repeats from the listeners.
                if (on && !stream->pausedReported) {
                    stream->pausedReported = true;
                    report(*stream, VideoStreamStatus::Paused);
                } else if (!on && stream->pausedReported) {
                    stream->pausedReported = false;
                    report(*stream, VideoStreamStatus::Resumed);
                }
            } else if (event.reply_userdata == CACHE_WAIT_PROPERTY && on != stream->cacheStalled) {
                stream->cacheStalled = on;
                report(*stream, on ? VideoStreamStatus::BufferEmpty : VideoStreamStatus::BufferFull);
            }
            return;
        }
        case MPV_EVENT_END_FILE: {
            const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
            // Looked up by the event's own entry, because the ended file need not be the active
            // one: if entry 6 already plays when 5 ends, activeEntry stays 6.
            auto stream = streamWithEntry(end.playlist_entry_id);
            if (activeEntry == end.playlist_entry_id) activeEntry = 0;
            if (!stream) return;
            // The plane takes no more new frames from this stream, though the last picture stays
            // drawn until the stream is closed or replaced.
            stream->loaded = false;
            switch (end.reason) {
                case MPV_END_FILE_REASON_EOF: return report(*stream, VideoStreamStatus::PlayStop);
                case MPV_END_FILE_REASON_ERROR:
                    // Takes the lines seen so far; those that follow in the same drain are added
                    // to it before the failure is classified.
                    pendingFailures.push_back({stream, end.error, recentMessages});
                    return;
                // The file only pointed elsewhere, so the stream is told nothing.
                case MPV_END_FILE_REASON_REDIRECT: return;
                default: return report(*stream, VideoStreamStatus::ConnectionClosed);
            }
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto& message = *static_cast<const mpv_event_log_message*>(event.data);
            std::string line = std::string("[") + message.prefix + "] " + message.text;
            while (!line.empty() && line.back() == '\n') line.pop_back();
            log::debug("video: " + line);
            auto append = [&line](std::string& to) {
                // The limit is tested before adding, so the line that crosses 2000 is kept whole
                // and later ones are dropped.
                if (to.size() < 2000) to += (to.empty() ? "" : "; ") + line;
            };
            append(recentMessages);
            for (auto& failure : pendingFailures) append(failure.messages);
            return;
        }
        case MPV_EVENT_SHUTDOWN: {
            // Ends the drain and makes later commands and new streams fail. The handle itself is
            // kept until shutdown destroys it.
            dead = true;
            available = false;
            if (auto stream = active()) report(*stream, VideoStreamStatus::ConnectionShutDown);
            if (owner) {
                VideoAvailabilityEvent report(false);
                owner->dispatchEvent(report);
            }
            return;
        }
        default:
            return;
    }
}

// --- the service ----------------------------------------------------------------------------------

MpvVideoService::MpvVideoService(TaskQueue& tasks, Options options)
    : core_(std::make_shared<Core>(tasks, options)) {
    core_->owner = this;
    // Called after construction because it needs weak_from_this, which works only once a
    // shared_ptr owns the core. The owner is set first so that onStarted can announce the result.
    core_->start();
}

// Waits for the background thread, including a frame it may be rendering.
MpvVideoService::~MpvVideoService() { core_->shutdown(); }

bool MpvVideoService::isAvailable() const { return core_->available; }

// Empty until the player has started. The pointer belongs to the core and dies with the service.
std::vector<VideoPlane*> MpvVideoService::planes() {
    if (!core_->available || !core_->plane) return {};
    return {core_->plane.get()};
}

std::shared_ptr<VideoStream> MpvVideoService::createStream() {
    // Before start-up has ended a stream is still created; its play request waits.
    if (core_->dead) return nullptr;
    auto stream = std::make_shared<MpvStream>(core_, core_->nextSerial++);
    core_->streams[stream->serial] = stream;
    return stream;
}

void MpvVideoService::drawVideo(SDL_Renderer* renderer) {
    if (core_->plane) core_->plane->draw(renderer);
}

bool MpvVideoService::isShowingVideo() const { return core_->plane && core_->plane->isShowing(); }

#else  // no libmpv: the device has no video

// The header's pointer type still needs a definition; without libmpv the methods below leave it
// unused.
struct MpvVideoService::Core {};

MpvVideoService::MpvVideoService(TaskQueue&, Options) {}
MpvVideoService::~MpvVideoService() = default;
bool MpvVideoService::isAvailable() const { return false; }
std::vector<VideoPlane*> MpvVideoService::planes() { return {}; }
std::shared_ptr<VideoStream> MpvVideoService::createStream() { return nullptr; }
void MpvVideoService::drawVideo(SDL_Renderer*) {}
bool MpvVideoService::isShowingVideo() const { return false; }

#endif

}  // namespace halvane::runtime
