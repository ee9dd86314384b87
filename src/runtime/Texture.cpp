/*
 * Keeps bitmaps as SDL textures, and lets sub-textures stand for regions of a root texture. The
 * root alone holds the GPU copy, so drawing and updating through a sub-texture both go to the
 * root's. Each GPU copy shares the link of the context it was made on; once that renderer is gone,
 * its SDL texture reads as null and uploads to it are refused.
 */
#include "runtime/Texture.h"

#include "runtime/GraphicsContext.h"
#include "runtime/Log.h"
#include "runtime/PixelConversion.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halvane::runtime {

// An SDL texture on the renderer that was current when it was made. It is freed with the texture
// unless the renderer went first (which frees it itself).
class GpuTexture {
public:
    GpuTexture(std::shared_ptr<RendererLink> link, SDL_Texture* texture)
        : link_(std::move(link)), texture_(texture) {}
    ~GpuTexture() {
        if (link_->renderer) SDL_DestroyTexture(texture_);
    }
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    SDL_Texture* texture() const { return link_->renderer ? texture_ : nullptr; }

    // Uploads the top-left width × height pixels of the bitmap to (x, y), converted to straight alpha.
    bool upload(const Bitmap& bitmap, int x, int y, int width, int height) {
        SDL_Texture* target = texture();
        if (!target || width <= 0 || height <= 0) return false;
        // The rows are packed without padding, so the pitch given to SDL is exactly four bytes per
        // pixel.
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
        copyAsStraightAlpha(bitmap.data(), bitmap.stride(), reinterpret_cast<std::uint8_t*>(pixels.data()),
                            width * 4, width, height);
        SDL_Rect area{x, y, width, height};
        if (SDL_UpdateTexture(target, &area, pixels.data(), width * 4) != 0) {
            log::error(std::string("cannot upload a texture: ") + SDL_GetError());
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<RendererLink> link_;
    SDL_Texture* texture_;
};

std::shared_ptr<Texture> Texture::fromBitmap(const Bitmap& bitmap, bool) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->region_ = {0, 0, double(bitmap.width()), double(bitmap.height())};
    texture->rootWidth_ = bitmap.width();
    texture->rootHeight_ = bitmap.height();
    GraphicsContext* context = GraphicsContext::current();
    // Without a context or pixels the texture still has its size and region, but sdlTexture()
    // gives null.
    if (!context || bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return texture;

    SDL_Texture* sdl = SDL_CreateTexture(context->sdlRenderer(), SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, bitmap.width(), bitmap.height());
    if (!sdl) {
        log::error(std::string("cannot create a texture: ") + SDL_GetError());
        return texture;
    }
    // This blend mode multiplies colour by alpha itself, which is why upload converts to straight
    // alpha.
    SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
    texture->gpu_ = std::make_unique<GpuTexture>(context->link(), sdl);
    texture->gpu_->upload(bitmap, 0, 0, bitmap.width(), bitmap.height());
    return texture;
}

std::shared_ptr<Texture> Texture::fromTexture(std::shared_ptr<Texture> parent, const Rectangle& region) {
    std::shared_ptr<Texture> texture(new Texture());
    // Regions are stored in root coordinates: a region at (5, 5) of a parent at (10, 20) is kept
    // at (15, 25). This must run before parent is moved from.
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
    // Clipped to bitmap, region and root: a 64-wide bitmap put into a 32-wide region at x 240 of a
    // 256-wide root uploads 16 columns.
    int width = std::min({bitmap.width(), int(region_.width), base.rootWidth_ - x});
    int height = std::min({bitmap.height(), int(region_.height), base.rootHeight_ - y});
    base.gpu_->upload(bitmap, x, y, width, height);
}

std::size_t Texture::bytes() const {
    // A sub-texture's pixels are already counted by its root.
    if (parent_ || disposed_) return 0;
    return std::size_t(rootWidth_) * std::size_t(rootHeight_) * 4;
}

void Texture::dispose() {
    disposed_ = true;
    gpu_.reset();
}

// Asks up the parent chain, so disposing a root disables its sub-textures, while disposing a
// sub-texture leaves the root usable.
bool Texture::isDisposed() const { return disposed_ || (parent_ && parent_->isDisposed()); }

SDL_Texture* Texture::sdlTexture() const {
    if (isDisposed()) return nullptr;
    const Texture& base = root();
    return base.gpu_ ? base.gpu_->texture() : nullptr;
}

}  // namespace halvane::runtime
