#pragma once

#include "runtime/display/RenderSupport.h"

#include <cstdint>

namespace halvane::runtime {

// What one frame drew.
struct RenderStats {
    std::uint64_t quads = 0;
    std::uint64_t triangles = 0;
    // Runs of consecutive triangles sharing a texture and clip: one draw call each.
    std::uint64_t batches = 0;
    std::uint64_t glows = 0;
};

// A sink that draws nothing and counts what the display list hands it, batching as the SDL
// renderer does, so the tree walk can be measured apart from rasterisation.
class CountingRenderSupport final : public RenderSupport {
public:
    void beginFrame();
    void endFrame();
    const RenderStats& stats() const { return stats_; }

    void drawQuad(const Matrix& toStage, double width, double height, const CornerColors& colors,
                  double alpha) override;
    void drawImage(const Matrix& toStage, double width, double height, const Texture& texture,
                   const CornerColors& colors, double alpha, bool smoothing) override;
    void pushClipRect(const Rectangle& stageRect) override;
    void popClipRect() override;
    void drawWithGlow(const GlowFilter& filter, const Rectangle& stageBounds,
                      const std::function<void()>& drawContent) override;
    std::uint64_t frameId() const override { return frameId_; }

    int clipDepth() const { return clipDepth_; }

private:
    void add(const void* batchKey);
    void breakBatch() { batchOpen_ = false; }

    RenderStats stats_;
    std::uint64_t frameId_ = 0;
    int clipDepth_ = 0;
    bool batchOpen_ = false;
    const void* batchKey_ = nullptr;
    // Every point is transformed as the real renderer would, so the walk's cost is not flattered.
    double checksum_ = 0;
};

}  // namespace halvane::runtime
