/*
 * Owns an SDL renderer that draws to a window or to an offscreen target, and reads its pixels
 * back. The offscreen constructor first tries a hidden OpenGL window under SDL's offscreen driver,
 * then a software renderer on a memory surface. Each successful construction makes the new context
 * the current one. The renderer pointer is kept in link_, which the destructor clears before it
 * frees the renderer.
 */
#include "runtime/window/GraphicsContext.h"

#include "runtime/core/Log.h"
#include "runtime/window/Window.h"

#include <SDL.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvane::runtime {
namespace {

// Not owning. Destroying the current context leaves null here; an earlier context does not become
// current again by itself.
GraphicsContext* currentContext = nullptr;

// In an address-sanitizer build, the allocator's slow unwinding (which the leak suppressions need)
// deadlocks against llvmpipe's JIT registering its unwind tables: such builds draw in software.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool OFFSCREEN_GPU_CAN_RUN = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool OFFSCREEN_GPU_CAN_RUN = false;
#else
constexpr bool OFFSCREEN_GPU_CAN_RUN = true;
#endif
#else
constexpr bool OFFSCREEN_GPU_CAN_RUN = true;
#endif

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

GraphicsContext::GraphicsContext(int width, int height, Backend preferred) {
    // A failed attempt leaves no window and no hold on the video subsystem, so the software path
    // can follow directly.
    if (preferred == Backend::Gpu && makeOffscreenGpu(width, height)) {
        makeCurrent();
        return;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) throw std::runtime_error(std::string("cannot create a drawing surface: ") + SDL_GetError());
    link_->renderer = SDL_CreateSoftwareRenderer(surface_);
    if (!link_->renderer) {
        // The destructor does not run when a constructor throws, so the surface has to be freed
        // here.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("cannot create a software renderer: ") + SDL_GetError());
    }
    backend_ = Backend::Software;
    makeCurrent();
}

bool GraphicsContext::makeOffscreenGpu(int width, int height) {
    if (!OFFSCREEN_GPU_CAN_RUN) return false;
    // The driver is chosen for this start of the video subsystem only, over the environment's choice
    // for windows; a window made later in the process picks its own.
    const auto current = [] {
        const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        return hint ? std::optional<std::string>(hint) : std::nullopt;
    };
    // Copied into a string, because SDL may free its own when the hint changes.
    const auto previous = current();
    // Only the override priority wins over a driver named in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // SDL counts these starts. If video is already running, only the count rises and the driver
    // stays, which is why the driver's name is checked below.
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // back to the environment's
    // The reset also drops a value the program had set itself. With "x11" set in code and nothing
    // in the environment, the hint is now empty and is put back; with "x11" from the environment
    // it already matches.
    if (previous && current() != previous) SDL_SetHint(SDL_HINT_VIDEODRIVER, previous->c_str());
    if (!started) {
        log::debug(std::string("no offscreen video driver, drawing in software: ") + SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_Renderer* renderer = nullptr;
    // Already running on another driver (a window), it is no offscreen picture.
    if (driver && std::string_view(driver) == "offscreen")
        offscreen_ = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (offscreen_) renderer = SDL_CreateRenderer(offscreen_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        log::debug(std::string("no offscreen GL renderer, drawing in software: ") + SDL_GetError());
        if (offscreen_) SDL_DestroyWindow(offscreen_);
        offscreen_ = nullptr;
        // Gives back the start counted above; on success the destructor does it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    link_->renderer = renderer;
    backend_ = Backend::Gpu;
    return true;
}

GraphicsContext::~GraphicsContext() {
    if (currentContext == this) currentContext = nullptr;
    SDL_Renderer* renderer = link_->renderer;
    link_->renderer = nullptr;  // textures still alive must not touch what the renderer frees
    // Goes before the surface or window, because the renderer still refers to its target.
    SDL_DestroyRenderer(renderer);
    if (surface_) SDL_FreeSurface(surface_);
    if (offscreen_) {
        SDL_DestroyWindow(offscreen_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void GraphicsContext::makeCurrent() { currentContext = this; }

GraphicsContext* GraphicsContext::current() { return currentContext; }

// The size is in output pixels, which can differ from the window's size on a high-DPI display. It
// stays 0 if SDL cannot tell.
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

// Gives an empty bitmap for a size of zero or less and when the read fails, so callers need to
// check for one.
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

// SDL treats the back buffer as invalid after this, so a finished frame has to be read with
// readPixels() beforehand.
void GraphicsContext::present() { SDL_RenderPresent(link_->renderer); }

}  // namespace halvane::runtime
