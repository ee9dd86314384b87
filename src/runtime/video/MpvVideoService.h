#pragma once

#include "runtime/render/VideoPlaneLayer.h"
#include "runtime/video/VideoPlane.h"

#include <memory>

namespace halvane::runtime {

class TaskQueue;

// The hardware video of the desktop, on libmpv: one player core for the run, started on a worker
// thread (the availability report says available once it is up), playing one stream at a time.
// mpv decodes on its own threads; a render thread of ours draws each frame with mpv's software
// renderer into memory at the plane's size, and the event thread only copies the newest frame into
// a streaming texture when it draws the video layer. mpv's events reach the event thread as posted
// tasks and become the streams' status reports.
class MpvVideoService : public VideoService, public VideoPlaneLayer {
public:
    struct Options {
        // mpv's null audio output (headless runs and tests).
        bool nullAudio = false;
        // A download that stalls this long fails.
        double networkTimeoutSeconds = 30;
    };

    MpvVideoService(TaskQueue& tasks, Options options);
    ~MpvVideoService() override;

    bool isAvailable() const override;
    std::vector<VideoPlane*> planes() override;
    std::shared_ptr<VideoStream> createStream() override;

    void drawVideo(SDL_Renderer* renderer) override;
    bool isShowingVideo() const override;

    // Shared with the streams, the plane and the posted tasks; lives until the last of them.
    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace halvane::runtime
