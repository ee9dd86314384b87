#pragma once

#include "runtime/EventDispatcher.h"

#include <memory>
#include <string_view>

namespace halvane {

// Plays one video at a time in a rectangle of the stage, over a darkened still of the screen, and
// reports "videoClosed" at the end of every close. Until the device offers a video plane, every
// load answers with the "not available" message and false.
class VideoControl : public runtime::EventDispatcher {
public:
    static constexpr std::string_view VIDEO_CLOSED = "videoClosed";

    static void initInstance();
    static void resetInstance();
    // Null before initInstance.
    static VideoControl* instance();
    // False when there is no instance.
    static bool isAnyVideoLoaded();

    bool isVideoLoaded() const { return false; }
    bool isStreamPlaying = false;
    bool isStreamPaused = false;

    // True when playback started; false (the player stays closed) when the device cannot show video.
    bool loadVideo(std::string_view movieURL, int videoX, int videoY, int videoWidth, int videoHeight);
    // Does nothing when closed or already closing.
    void closeVideo();
};

}  // namespace halvane
