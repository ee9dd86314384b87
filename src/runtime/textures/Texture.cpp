#include "runtime/textures/Texture.h"

#include "runtime/core/DisplayGeneration.h"
#include "runtime/core/Log.h"
#include "runtime/pixels/PixelConversion.h"
#include "runtime/window/GraphicsContext.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halvane::runtime {

// An SDL texture on the renderer that was current when it was made. It is freed with the texture
// unless the renderer went first (which frees it itself).
class GpuTexture {
public:
    // margin: SDL's software rasterizer maps a quad onto one texel more than it shows, so its
    // textures carry a copy of their last column and row past the edge.
    GpuTexture(std::shared_ptr<RendererLink> link, SDL_Texture* texture, int width, int height, int margin)
        : link_(std::move(link)), texture_(texture), width_(width), height_(height), margin_(margin) {}
    ~GpuTexture() {
        if (link_->renderer) SDL_DestroyTexture(texture_);
    }
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    SDL_Texture* texture() const { return link_->renderer ? texture_ : nullptr; }

    // Uploads the top-left width × height pixels of the bitmap to (x, y), in straight alpha. Opaque
    // pixels (every JPEG) are the same in both forms and go straight from the bitmap; others are
    // converted into a buffer kept for the next upload.
    bool upload(const Bitmap& bitmap, int x, int y, int width, int height) {
        SDL_Texture* target = texture();
        if (!target || width <= 0 || height <= 0) return false;
        const bool extraX = margin_ && x + width == width_, extraY = margin_ && y + height == height_;
        const std::uint8_t* source = bitmap.data();
        int stride = bitmap.stride();
        if (!isOpaque(source, stride, width, height)) {
            const std::size_t words = std::size_t(width) * std::size_t(height);
            if (scratchWords < words) {
                scratch.reset(new std::uint32_t[words]);  // no zero-fill: every word is written
                scratchWords = words;
            }
            copyAsStraightAlpha(source, stride, reinterpret_cast<std::uint8_t*>(scratch.get()), width * 4, width, height);
            source = reinterpret_cast<const std::uint8_t*>(scratch.get());
            stride = width * 4;
        }
        auto update = [&](int atX, int atY, int w, int h, const std::uint8_t* pixels) {
            SDL_Rect area{atX, atY, w, h};
            if (SDL_UpdateTexture(target, &area, pixels, stride) == 0) return true;
            log::error(std::string("cannot upload a texture: ") + SDL_GetError());
            return false;
        };
        bool done = update(x, y, width, height, source);
        // The margin repeats the last column and row (and the corner pixel).
        const std::uint8_t* lastColumn = source + std::size_t(width - 1) * 4;
        const std::uint8_t* lastRow = source + std::size_t(height - 1) * std::size_t(stride);
        if (done && extraX) done = update(x + width, y, 1, height, lastColumn);
        if (done && extraY) done = update(x, y + height, width, 1, lastRow);
        if (done && extraX && extraY) done = update(x + width, y + height, 1, 1, lastRow + std::size_t(width - 1) * 4);
        return done;
    }

private:
    std::shared_ptr<RendererLink> link_;
    SDL_Texture* texture_;
    int width_, height_, margin_;
    // Shared by every upload on the event thread.
    static inline thread_local std::unique_ptr<std::uint32_t[]> scratch;
    static inline thread_local std::size_t scratchWords = 0;
};

std::shared_ptr<Texture> Texture::fromBitmap(const Bitmap& bitmap, bool) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->region_ = {0, 0, double(bitmap.width()), double(bitmap.height())};
    texture->rootWidth_ = bitmap.width();
    texture->rootHeight_ = bitmap.height();
    GraphicsContext* context = GraphicsContext::current();
    if (!context || bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return texture;

    int margin = context->backend() == GraphicsContext::Backend::Software ? 1 : 0;
    SDL_Texture* sdl = SDL_CreateTexture(context->sdlRenderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         bitmap.width() + margin, bitmap.height() + margin);
    if (!sdl) {
        log::error(std::string("cannot create a texture: ") + SDL_GetError());
        return texture;
    }
    SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
    texture->gpu_ = std::make_unique<GpuTexture>(context->link(), sdl, bitmap.width(), bitmap.height(), margin);
    texture->gpu_->upload(bitmap, 0, 0, bitmap.width(), bitmap.height());
    return texture;
}

std::shared_ptr<Texture> Texture::fromTexture(std::shared_ptr<Texture> parent, const Rectangle& region) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->region_ = {parent->region_.x + region.x, parent->region_.y + region.y, region.width, region.height};
    texture->parent_ = std::move(parent);
    return texture;
}

Texture::~Texture() = default;

void Texture::update(const Bitmap& bitmap) {
    if (isDisposed() || bitmap.isNull()) return;
    const Texture& base = root();
    if (!base.gpu_) return;
    // A sub-texture is updated within its own region of the root.
    int x = int(region_.x), y = int(region_.y);
    int width = std::min({bitmap.width(), int(region_.width), base.rootWidth_ - x});
    int height = std::min({bitmap.height(), int(region_.height), base.rootHeight_ - y});
    base.gpu_->upload(bitmap, x, y, width, height);
    DisplayGeneration::mark();
}

std::size_t Texture::bytes() const {
    if (parent_ || disposed_) return 0;
    return std::size_t(rootWidth_) * std::size_t(rootHeight_) * 4;
}

void Texture::dispose() {
    if (!disposed_) DisplayGeneration::mark();
    disposed_ = true;
    gpu_.reset();
}

bool Texture::isDisposed() const { return disposed_ || (parent_ && parent_->isDisposed()); }

SDL_Texture* Texture::sdlTexture() const {
    if (isDisposed()) return nullptr;
    const Texture& base = root();
    return base.gpu_ ? base.gpu_->texture() : nullptr;
}

}  // namespace halvane::runtime
