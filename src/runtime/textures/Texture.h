#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/pixels/Bitmap.h"

#include <cstddef>
#include <memory>

struct SDL_Texture;

namespace halvane::runtime {

class GpuTexture;  // the renderer's resource behind a root texture

// An image on the GPU, or a region of one (a sub-texture of an atlas). Sizes are in pixels.
// A root texture owns its GPU resource; sub-textures keep their root alive.
class Texture {
public:
    // Uploads the bitmap. Without a renderer (tests that draw nothing) the texture keeps only its
    // size. mipmaps is accepted for compatibility; smoothing is chosen per image at draw time.
    static std::shared_ptr<Texture> fromBitmap(const Bitmap& bitmap, bool mipmaps = false);
    // A region of parent, in the parent's pixel coordinates.
    static std::shared_ptr<Texture> fromTexture(std::shared_ptr<Texture> parent, const Rectangle& region);

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    double width() const { return region_.width; }
    double height() const { return region_.height; }
    // The region within the root texture, in the root's pixels.
    const Rectangle& region() const { return region_; }
    const Texture& root() const { return parent_ ? parent_->root() : *this; }
    int rootWidth() const { return root().rootWidth_; }
    int rootHeight() const { return root().rootHeight_; }

    // Re-uploads pixels into the same GPU texture, at its top-left corner. The bitmap may be smaller
    // than the root; a larger one is clipped.
    void update(const Bitmap& bitmap);
    // GPU bytes held by this texture (0 for a sub-texture: its root holds them).
    std::size_t bytes() const;
    // Frees the GPU resource now; drawing a disposed texture draws nothing.
    void dispose();
    bool isDisposed() const;

    // The renderer's handle; null without a renderer or after dispose.
    SDL_Texture* sdlTexture() const;

private:
    Texture() = default;

    std::shared_ptr<Texture> parent_;
    std::unique_ptr<GpuTexture> gpu_;
    Rectangle region_;
    int rootWidth_ = 0;
    int rootHeight_ = 0;
    bool disposed_ = false;
};

}  // namespace halvane::runtime
