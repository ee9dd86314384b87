#pragma once

#include "runtime/display/NativeOverlay.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/render/CountingRenderSupport.h"
#include "runtime/render/SdlRenderSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace halvane::runtime {

class GraphicsContext;
class VideoPlaneLayer;

// Draws the window's layers, bottom to top: the video plane, the GPU layer (the stage) and the
// native overlay. While stopped, or while its layer is hidden, the GPU layer is not drawn; the
// other layers still are, so a video and its controls keep showing.
class Renderer {
public:
    using StageDrawer = std::function<void(RenderSupport&)>;

    explicit Renderer(GraphicsContext& context);

    GraphicsContext& context() const { return context_; }
    // What the GPU layer shows: normally the stage's render().
    void setStageDrawer(StageDrawer drawer) { drawStage_ = std::move(drawer); }
    // The colour each frame starts from (the stage colour), 0xRRGGBB.
    void setBackgroundColor(std::uint32_t rgb) { backgroundColor_ = rgb; }
    std::uint32_t backgroundColor() const { return backgroundColor_; }

    void start();
    void stop();
    bool isRunning() const { return running_; }
    void setGpuLayerVisible(bool visible);
    bool isGpuLayerVisible() const { return gpuLayerVisible_; }
    // Not owned; null for none.
    void setVideoPlane(VideoPlaneLayer* plane);
    bool isShowingVideo() const;
    NativeOverlay& overlay() { return overlay_; }

    // One frame of the window: draws the layers and shows them.
    void renderFrame();
    // The event thread's share of a frame without its pixels: the GPU layer walked onto a sink
    // that only counts (headless frames, where nobody looks until a picture is asked for).
    void walkFrame();
    // Whether the window must be drawn every frame: a video plays or native pictures show.
    bool needsEveryFrame() const;
    // What the window shows now, as a picture (not shown in the window).
    Bitmap renderToBitmap();
    // The GPU layer alone, cleared to the background colour, drawn even while stopped: the still
    // picture of the screen that stands in for it during a video.
    Bitmap renderStageToBitmap();
    // renderToBitmap() written as PNG; false when the file cannot be written.
    bool renderToPNG(const std::filesystem::path& path);

    // What the last drawn GPU layer emitted.
    const RenderStats& lastFrameStats() const { return lastStats_; }
    std::uint64_t gpuFramesDrawn() const { return gpuFrames_; }

private:
    enum Layers : unsigned { Video = 1, Gpu = 2, Overlay = 4 };
    void drawLayers(unsigned layers);
    unsigned visibleLayers() const;
    Bitmap capture(unsigned layers);

    GraphicsContext& context_;
    SdlRenderSupport support_;
    StageDrawer drawStage_;
    NativeOverlay overlay_;
    VideoPlaneLayer* videoPlane_ = nullptr;
    std::uint32_t backgroundColor_ = 0x000000;
    bool running_ = true;
    bool gpuLayerVisible_ = true;
    RenderStats lastStats_;
    std::uint64_t gpuFrames_ = 0;
};

}  // namespace halvane::runtime
