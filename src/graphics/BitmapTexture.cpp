/*
 * Creates one texture from a bitmap and later replaces only its pixels, counting each upload after
 * the constructor's.
 */
#include "graphics/BitmapTexture.h"

namespace halvane {

BitmapTexture::BitmapTexture(const runtime::Bitmap& bitmapData)
    : texture_(runtime::Texture::fromBitmap(bitmapData, false)) {}

void BitmapTexture::updateTexture(const runtime::Bitmap& bitmapData) {
    texture_->update(bitmapData);
    ++uploads_;
}

void BitmapTexture::dispose() { texture_->dispose(); }

}  // namespace halvane
