#include "graphics/ImageRepositoryItem.h"

namespace halvane {

ImageRepositoryItem::ImageRepositoryItem(int width, int height)
    : bitmapData(width + 2, height + 2), width_(width), height_(height) {}

void ImageRepositoryItem::load(const std::string& imageUrl, const runtime::Bitmap& bitmap, std::uint64_t now) {
    url = imageUrl;
    if (bitmapData.width() == bitmap.width() + 2) {
        // Replaces every pixel inside the border, so nothing of the previous image is left even
        // when this one is shorter.
        bitmapData.copyPixels(bitmap, {0, 0, double(width_), double(height_)}, {1, 1});
    } else {
        bitmapData.fill(0);
        bitmapData.draw(bitmap,
                        runtime::Matrix::scaling(double(bitmapData.width()) / bitmap.width(),
                                                 double(bitmapData.height()) / bitmap.height()),
                        false);
    }
    if (!bitmapTexture) {
        bitmapTexture = std::make_shared<BitmapTexture>(bitmapData);
    } else {
        bitmapTexture->updateTexture(bitmapData);
    }
    markAccessed(now);
}

}  // namespace halvane
