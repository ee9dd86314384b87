/*
 * Owns the SDL renderer that textures are made on, either for a window or for an in-memory surface
 * of a given size. Constructing a context also makes it current, and new textures find it through
 * current(). The renderer pointer sits in a link shared with those textures, so clearing it at
 * destruction tells them that it is gone.
 */
#include "runtime/GraphicsContext.h"

#include "runtime/Log.h"
#include "runtime/Window.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace halvane::runtime {
namespace {

// A plain unguarded pointer: the last context made current wins, and destroying that one leaves
// null instead of returning to an earlier one.
GraphicsContext* currentContext = nullptr;

}  // namespace

GraphicsContext::GraphicsContext(Window& window) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window.sdlWindow(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    backend_ = Backend::Gpu;
    if (!renderer) {
        log::warning(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
        renderer = SDL_CreateRenderer(window.sdlWindow(), -1, SDL_RENDERER_SOFTWARE);
        backend_ = Backend::Software;
    }
    if (!renderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
    link_->renderer = renderer;
    makeCurrent();
}

GraphicsContext::GraphicsContext(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) throw std::runtime_error(std::string("cannot create a drawing surface: ") + SDL_GetError());
    link_->renderer = SDL_CreateSoftwareRenderer(surface_);
    if (!link_->renderer) {
        // A throwing constructor gets no destructor call, so the surface must be freed here.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("cannot create a software renderer: ") + SDL_GetError());
    }
    backend_ = Backend::Software;
    makeCurrent();
}

GraphicsContext::~GraphicsContext() {
    if (currentContext == this) currentContext = nullptr;
    SDL_Renderer* renderer = link_->renderer;
    link_->renderer = nullptr;  // textures still alive must not touch what the renderer frees
    SDL_DestroyRenderer(renderer);
    // The surface goes last because the software renderer draws into it.
    if (surface_) SDL_FreeSurface(surface_);
}

void GraphicsContext::makeCurrent() { currentContext = this; }

GraphicsContext* GraphicsContext::current() { return currentContext; }

int GraphicsContext::width() const {
    int w = 0;
    SDL_GetRendererOutputSize(link_->renderer, &w, nullptr);
    return w;
}

int GraphicsContext::height() const {
    int h = 0;
    SDL_GetRendererOutputSize(link_->renderer, nullptr, &h);
    return h;
}

// Gives an empty bitmap for a non-positive size, a failed allocation or a failed read; only the
// last is logged here.
Bitmap GraphicsContext::readPixels(int x, int y, int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    Bitmap bitmap(width, height);
    if (bitmap.isNull()) return {};
    SDL_Rect area{x, y, width, height};
    if (SDL_RenderReadPixels(link_->renderer, &area, SDL_PIXELFORMAT_ARGB8888, bitmap.data(), bitmap.stride()) != 0) {
        log::error(std::string("cannot read pixels: ") + SDL_GetError());
        return {};
    }
    bitmap.markDirty();
    return bitmap;
}

void GraphicsContext::present() { SDL_RenderPresent(link_->renderer); }

}  // namespace halvane::runtime
