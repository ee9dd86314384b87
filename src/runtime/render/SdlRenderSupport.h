#pragma once

#include "runtime/display/RenderSupport.h"
#include "runtime/render/CountingRenderSupport.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace halvane::runtime {

class Bitmap;
class Texture;
class GraphicsContext;

// Draws the display list with SDL_RenderGeometry on the context's current render target. Consecutive
// triangles that share a texture and a clip go out in one call. Glows render their content into a
// target texture, blur it on the CPU and draw glow and content back as one layer.
class SdlRenderSupport final : public RenderSupport {
public:
    explicit SdlRenderSupport(GraphicsContext& context);
    ~SdlRenderSupport() override;
    SdlRenderSupport(const SdlRenderSupport&) = delete;
    SdlRenderSupport& operator=(const SdlRenderSupport&) = delete;

    // Starts drawing on the current render target, whose top-left pixel is the stage's origin.
    void beginFrame();
    // Draws what is still batched and lifts the clip.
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

private:
    struct Layer;

    // One quad, split into pieces where the software rasterizer needs smaller ones.
    void addPieces(const Matrix& toStage, double width, double height, SDL_Texture* texture, SDL_ScaleMode scale,
                   const Rectangle& texels, const CornerColors& colors, double alpha);
    void addVertices(const Matrix& toStage, const Rectangle& local, SDL_Texture* texture, SDL_ScaleMode scale,
                     const Rectangle& uv, const CornerColors& colors, double alpha);
    // Texels of the texture as the renderer's coordinates (0–1).
    Rectangle textureCoordinates(const Rectangle& texels, SDL_Texture* texture) const;
    // An upright gradient's exact pixels, made once and kept while it is drawn.
    const Texture* gradientTexture(int width, int height, const CornerColors& colors);
    void flush();
    void applyClip();
    Layer& layerAt(std::size_t depth, int width, int height);

    GraphicsContext& context_;
    SDL_Renderer* renderer_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    SDL_ScaleMode batchScale_ = SDL_ScaleModeLinear;
    std::vector<Rectangle> clips_;  // stage coordinates, each already intersected with the one below
    bool clipEmpty_ = false;
    Point origin_;  // stage position of the current target's top-left pixel
    std::vector<std::unique_ptr<Layer>> layers_;  // glow layers, one per nesting depth, kept between frames
    std::size_t layerDepth_ = 0;
    struct Gradient {
        int width, height;
        CornerColors colors;
        std::shared_ptr<Texture> texture;
    };
    static constexpr std::size_t MAX_GRADIENTS = 8;
    static constexpr std::int64_t MAX_GRADIENT_PIXELS = 4096 * 4096;
    std::vector<Gradient> gradients_;
    RenderStats stats_;
    std::uint64_t frameId_ = 0;
};

}  // namespace halvane::runtime
