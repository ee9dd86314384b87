#pragma once

struct SDL_Renderer;

namespace halvane::runtime {

// The bottom layer of the window: the picture of a playing video, drawn before the GPU layer.
class VideoPlaneLayer {
public:
    virtual ~VideoPlaneLayer() = default;
    // Draws the current video picture on the current render target (stage pixels).
    virtual void drawVideo(SDL_Renderer* renderer) = 0;
    // A stream is attached: the layer changes from frame to frame even while the GPU layer rests.
    virtual bool isShowingVideo() const { return false; }
};

}  // namespace halvane::runtime
