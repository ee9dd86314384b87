#pragma once

#include "runtime/Bitmap.h"
#include "runtime/Texture.h"

#include <memory>

namespace halvane {

// One pool slot's GPU texture. The slot keeps the pixels; the texture is made once and then only
// re-uploaded, so recycling a slot creates no texture. A control that shows the texture marks it
// in use, and the pool leaves it alone until the mark is cleared.
class BitmapTexture {
public:
    explicit BitmapTexture(const runtime::Bitmap& bitmapData);
    BitmapTexture(const BitmapTexture&) = delete;
    BitmapTexture& operator=(const BitmapTexture&) = delete;

    // Uploads into the existing texture, which keeps its size.
    void updateTexture(const runtime::Bitmap& bitmapData);
    void setIsInUse(bool isOnScreen) { isInUse_ = isOnScreen; }
    bool isInUse() const { return isInUse_; }
    const std::shared_ptr<runtime::Texture>& texture() const { return texture_; }
    // Pixel uploads so far, the first one included.
    int uploads() const { return uploads_; }
    void dispose();

private:
    std::shared_ptr<runtime::Texture> texture_;
    bool isInUse_ = false;
    int uploads_ = 1;
};

}  // namespace halvane
