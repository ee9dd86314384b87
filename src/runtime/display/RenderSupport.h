#pragma once

#include "runtime/core/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>

namespace halvane::runtime {

class Texture;

// Colours of a quad's corners as 0xRRGGBB: top-left, top-right, bottom-left, bottom-right.
using CornerColors = std::array<std::uint32_t, 4>;

struct GlowFilter {
    std::uint32_t color = 0xFFFFFF;
    double alpha = 1.0;
    double blurX = 1.0;
    double blurY = 1.0;
    double strength = 1.0;
};

// What the display list draws into. The renderer implements it with SDL geometry; benchmarks use a
// sink that only counts. All matrices map an object's local space to the stage.
class RenderSupport {
public:
    virtual ~RenderSupport() = default;

    // A solid quad covering (0, 0)–(width, height) in local space.
    virtual void drawQuad(const Matrix& toStage, double width, double height, const CornerColors& colors,
                          double alpha) = 0;
    // A textured quad covering (0, 0)–(width, height), tinted by the corner colours (white = none).
    virtual void drawImage(const Matrix& toStage, double width, double height, const Texture& texture,
                           const CornerColors& colors, double alpha, bool smoothing) = 0;
    // Clips later drawing to the rectangle (stage coordinates), intersected with the current clip.
    virtual void pushClipRect(const Rectangle& stageRect) = 0;
    virtual void popClipRect() = 0;
    // Draws content into an offscreen layer covering stageBounds, then the glow of that layer and
    // the layer itself.
    virtual void drawWithGlow(const GlowFilter& filter, const Rectangle& stageBounds,
                              const std::function<void()>& drawContent) = 0;
    // Increases once per rendered frame.
    virtual std::uint64_t frameId() const = 0;
};

}  // namespace halvane::runtime
