// Placeholder without a GPU: keeps sizes only. The renderer replaces it.
#include "runtime/Texture.h"

namespace halvane::runtime {

class GpuTexture {};

std::shared_ptr<Texture> Texture::fromBitmap(const Bitmap& bitmap, bool) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->region_ = {0, 0, double(bitmap.width()), double(bitmap.height())};
    texture->rootWidth_ = bitmap.width();
    texture->rootHeight_ = bitmap.height();
    return texture;
}

std::shared_ptr<Texture> Texture::fromTexture(std::shared_ptr<Texture> parent, const Rectangle& region) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->region_ = {parent->region_.x + region.x, parent->region_.y + region.y, region.width, region.height};
    texture->parent_ = std::move(parent);
    return texture;
}

Texture::~Texture() = default;
void Texture::update(const Bitmap&) {}
std::size_t Texture::bytes() const { return parent_ ? 0 : std::size_t(rootWidth_) * std::size_t(rootHeight_) * 4; }
void Texture::dispose() { disposed_ = true; }
bool Texture::isDisposed() const { return root().disposed_; }
SDL_Texture* Texture::sdlTexture() const { return nullptr; }

}  // namespace halvane::runtime
