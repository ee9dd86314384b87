#pragma once

#include "runtime/pixels/Bitmap.h"

#include <memory>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace halvane::runtime {

class Window;

// Tells the GPU resources whether their renderer still lives: destroying a renderer frees its
// textures, so a texture that outlives it must not free them again.
struct RendererLink {
    SDL_Renderer* renderer = nullptr;
};

// An SDL renderer: on a window (accelerated when the driver offers it, software otherwise) or, for
// headless runs, in memory. In memory it is the software renderer on a surface (needs no video
// driver), or, when asked for, the GL renderer of a window on SDL's offscreen driver: Mesa's
// llvmpipe without a GPU, whose pixels are the same as a window's on that driver and come several
// times faster. The most recently created context is the current one, on which textures are created.
class GraphicsContext {
public:
    enum class Backend { Gpu, Software };

    // Throws std::runtime_error when no renderer can be made.
    explicit GraphicsContext(Window& window);
    // In memory; a Gpu backend asked for and not to be had is the software one.
    GraphicsContext(int width, int height, Backend preferred = Backend::Software);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Null when none exists.
    static GraphicsContext* current();

    SDL_Renderer* sdlRenderer() const { return link_->renderer; }
    const std::shared_ptr<RendererLink>& link() const { return link_; }
    Backend backend() const { return backend_; }
    bool isHeadless() const { return surface_ != nullptr || offscreen_ != nullptr; }
    // The size of the drawing area in pixels.
    int width() const;
    int height() const;

    // Pixels of the current render target's area, read back as a premultiplied bitmap (targets that
    // hold transparency are drawn premultiplied by the renderer). Empty on failure.
    Bitmap readPixels(int x, int y, int width, int height) const;
    void present();

private:
    void makeCurrent();
    bool makeOffscreenGpu(int width, int height);

    std::shared_ptr<RendererLink> link_ = std::make_shared<RendererLink>();
    SDL_Surface* surface_ = nullptr;
    SDL_Window* offscreen_ = nullptr;  // holds the video subsystem open on the offscreen driver
    Backend backend_ = Backend::Software;
};

}  // namespace halvane::runtime
