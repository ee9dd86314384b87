#pragma once

#include "runtime/display/RenderSupport.h"

#include <cstdint>
#include <vector>

namespace halvane::test {

// A render target that keeps what it was asked to draw, for tests that check the drawing.
class RecordingRenderSupport : public runtime::RenderSupport {
public:
    enum class Kind { Quad, Image, PushClip, PopClip, Glow };

    struct Call {
        Kind kind = Kind::Quad;
        runtime::Matrix toStage;
        double width = 0;
        double height = 0;
        runtime::CornerColors colors{};
        double alpha = 1;
        const runtime::Texture* texture = nullptr;
        bool smoothing = false;
        // Quad and Image: the drawn rectangle on the stage; PushClip: the clip; Glow: the layer.
        runtime::Rectangle stageBounds;
        runtime::GlowFilter filter;
    };

    void drawQuad(const runtime::Matrix& toStage, double width, double height, const runtime::CornerColors& colors,
                  double alpha) override;
    void drawImage(const runtime::Matrix& toStage, double width, double height, const runtime::Texture& texture,
                   const runtime::CornerColors& colors, double alpha, bool smoothing) override;
    void pushClipRect(const runtime::Rectangle& stageRect) override;
    void popClipRect() override;
    void drawWithGlow(const runtime::GlowFilter& filter, const runtime::Rectangle& stageBounds,
                      const std::function<void()>& drawContent) override;
    std::uint64_t frameId() const override { return frameId_; }

    // Starts a new frame: forgets the calls and increases the frame id.
    void nextFrame();
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(Kind kind) const;
    // Quads and images.
    std::size_t drawCount() const;

private:
    std::vector<Call> calls_;
    std::uint64_t frameId_ = 1;
};

// Counts draw calls only; for benchmarks of the tree walk.
class CountingRenderSupport : public runtime::RenderSupport {
public:
    void drawQuad(const runtime::Matrix&, double, double, const runtime::CornerColors&, double) override { ++quads; }
    void drawImage(const runtime::Matrix&, double, double, const runtime::Texture&, const runtime::CornerColors&,
                   double, bool) override {
        ++images;
    }
    void pushClipRect(const runtime::Rectangle&) override { ++clips; }
    void popClipRect() override {}
    void drawWithGlow(const runtime::GlowFilter&, const runtime::Rectangle&,
                      const std::function<void()>& drawContent) override {
        ++glows;
        drawContent();
    }
    std::uint64_t frameId() const override { return frame; }

    std::uint64_t quads = 0, images = 0, clips = 0, glows = 0, frame = 1;
};

}  // namespace halvane::test
