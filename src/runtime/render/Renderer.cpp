/*
 * Composes the layers into the current SDL render target, then either presents them or reads them
 * back as a bitmap. renderFrame() and capture() share drawLayers() and differ in target and layer
 * mask, while walkFrame() runs the same stage drawer against a counting sink. The last stats and
 * the GPU frame count are updated by drawn, captured and walked stages alike.
 */
#include "runtime/render/Renderer.h"

#include "runtime/core/Log.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/render/VideoPlaneLayer.h"
#include "runtime/window/GraphicsContext.h"

#include <SDL.h>

#include <string>

namespace halvane::runtime {

Renderer::Renderer(GraphicsContext& context) : context_(context), support_(context) {}

bool Renderer::isShowingVideo() const { return videoPlane_ && videoPlane_->isShowingVideo(); }

unsigned Renderer::visibleLayers() const {
    return Video | Overlay | (running_ && gpuLayerVisible_ ? Gpu : 0u);
}

void Renderer::drawLayers(unsigned layers) {
    SDL_Renderer* renderer = context_.sdlRenderer();
    SDL_RenderSetClipRect(renderer, nullptr);
    // The casts keep the low byte of each shift, so 0x336699 gives 0x33, 0x66 and 0x99.
    SDL_SetRenderDrawColor(renderer, Uint8(backgroundColor_ >> 16), Uint8(backgroundColor_ >> 8),
                           Uint8(backgroundColor_), 255);
    SDL_RenderClear(renderer);
    if ((layers & Video) && videoPlane_) videoPlane_->drawVideo(renderer);

    support_.beginFrame();
    if ((layers & Gpu) && drawStage_) {
        try {
            drawStage_(support_);
        } catch (...) {
            // Closes the support's frame before the exception travels on; the last stats and frame
            // count keep their earlier values.
            support_.endFrame();
            throw;
        }
        support_.endFrame();
        // Taken before the overlay is drawn in a frame of its own, so the stats cover the stage
        // alone.
        lastStats_ = support_.stats();
        ++gpuFrames_;
        support_.beginFrame();
    }
    if (layers & Overlay) overlay_.render(support_);
    support_.endFrame();
}

void Renderer::start() {
    // Marks a change only when the state really flips, so a repeated start() causes no redraw
    // request; stop() and the setters below do likewise.
    if (!running_) DisplayObject::markDisplayChanged();
    running_ = true;
}

void Renderer::stop() {
    if (running_) DisplayObject::markDisplayChanged();
    running_ = false;
}

void Renderer::setGpuLayerVisible(bool visible) {
    if (visible != gpuLayerVisible_) DisplayObject::markDisplayChanged();
    gpuLayerVisible_ = visible;
}

void Renderer::setVideoPlane(VideoPlaneLayer* plane) {
    if (plane != videoPlane_) DisplayObject::markDisplayChanged();
    videoPlane_ = plane;
}

bool Renderer::needsEveryFrame() const { return isShowingVideo() || overlay_.showsAnything(); }

void Renderer::renderFrame() {
    drawLayers(visibleLayers());
    context_.present();
}

void Renderer::walkFrame() {
    // With the stage hidden, stopped or unset, the previous stats and count stay as they are.
    if (!(visibleLayers() & Gpu) || !drawStage_) return;
    CountingRenderSupport counting;
    counting.beginFrame();
    drawStage_(counting);
    counting.endFrame();
    lastStats_ = counting.stats();
    ++gpuFrames_;
}

Bitmap Renderer::capture(unsigned layers) {
    SDL_Renderer* renderer = context_.sdlRenderer();
    int width = context_.width(), height = context_.height();
    SDL_Texture* target =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target) {
        log::error(std::string("cannot create a picture to render into: ") + SDL_GetError());
        return {};
    }
    // Remembered so that whatever target was active, the window or another texture, is put back on
    // both the normal and the throwing path.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, target);
    Bitmap picture;
    try {
        drawLayers(layers);
        picture = context_.readPixels(0, 0, width, height);
    } catch (...) {
        SDL_SetRenderTarget(renderer, previous);
        SDL_DestroyTexture(target);
        throw;
    }
    SDL_SetRenderTarget(renderer, previous);
    SDL_DestroyTexture(target);
    return picture;
}

Bitmap Renderer::renderToBitmap() { return capture(visibleLayers()); }

// Passes the mask directly instead of asking visibleLayers(), so a hidden layer is drawn as well.
Bitmap Renderer::renderStageToBitmap() { return capture(Gpu); }

bool Renderer::renderToPNG(const std::filesystem::path& path) {
    Bitmap picture = renderToBitmap();
    // An empty picture from a failed capture returns false before savePNG() is called.
    return !picture.isNull() && picture.savePNG(path);
}

}  // namespace halvane::runtime
