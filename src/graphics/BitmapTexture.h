#pragma once

#include "runtime/pixels/Bitmap.h"
#include "runtime/textures/Texture.h"

#include <memory>
#include <utility>

namespace halvane {

// One pool slot's GPU texture. The slot keeps the pixels; the texture is made once and then only
// re-uploaded, so recycling a slot creates no texture. A control that shows the texture holds a
// lease on it, and the pool leaves it alone while any lease lives. Several controls may show one
// image at once (a profile picture in several comments): it stays in use until each lease is gone.
class BitmapTexture {
public:
    // Holds a texture in use from its making until it is reset, assigned over or destroyed;
    // moving it moves the hold.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : texture_(std::move(other.texture_)) {}
        Lease& operator=(Lease&& other) noexcept {
            if (this != &other) {
                reset();
                texture_ = std::move(other.texture_);
            }
            return *this;
        }
        ~Lease() { reset(); }

        void reset() {
            if (auto texture = std::exchange(texture_, nullptr)) --texture->users_;
        }
        // Null once let go.
        const std::shared_ptr<BitmapTexture>& texture() const { return texture_; }
        explicit operator bool() const { return texture_ != nullptr; }

    private:
        friend class BitmapTexture;
        explicit Lease(std::shared_ptr<BitmapTexture> texture) : texture_(std::move(texture)) {
            if (texture_) ++texture_->users_;
        }

        std::shared_ptr<BitmapTexture> texture_;
    };

    explicit BitmapTexture(const runtime::Bitmap& bitmapData);
    BitmapTexture(const BitmapTexture&) = delete;
    BitmapTexture& operator=(const BitmapTexture&) = delete;

    // Marks the texture in use until the lease is let go; an empty lease for no texture.
    static Lease lease(std::shared_ptr<BitmapTexture> texture) { return Lease(std::move(texture)); }

    // Uploads into the existing texture, which keeps its size.
    void updateTexture(const runtime::Bitmap& bitmapData);
    bool isInUse() const { return users_ > 0; }
    const std::shared_ptr<runtime::Texture>& texture() const { return texture_; }
    // Pixel uploads so far, the first one included.
    int uploads() const { return uploads_; }
    void dispose();

private:
    std::shared_ptr<runtime::Texture> texture_;
    int users_ = 0;  // leases held now
    int uploads_ = 1;
};

}  // namespace halvane
