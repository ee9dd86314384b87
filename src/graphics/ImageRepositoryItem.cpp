/*
 * Fills one pool slot with an image and brings its texture up to date. Both load paths choose
 * between a straight pixel copy and a scaled draw by comparing widths, then call upload and stamp
 * the access time. A framed image of the exact slot size skips both and replaces the bitmap
 * outright.
 */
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
    upload();
    markAccessed(now);
}

void ImageRepositoryItem::loadFramed(const std::string& imageUrl, runtime::Bitmap framed, std::uint64_t now) {
    if (framed.width() != bitmapData.width() || framed.height() != bitmapData.height()) {
        url = imageUrl;
        const double imageWidth = framed.width() - 2, imageHeight = framed.height() - 2;
        if (bitmapData.width() == framed.width()) {
            bitmapData.copyPixels(framed, {1, 1, double(width_), double(height_)}, {1, 1});
        } else {
            // The image's border lands outside the slot's bitmap.
            bitmapData.fill(0);
            // The scale is taken from the image without its frame. For a 102-pixel bitmap and a
            // framed width of 52, it is 102 / 50 = 2.04; shifting by -1 first puts the image's
            // corner at the origin, so it spans 0 to 102.
            const double scaleX = bitmapData.width() / imageWidth, scaleY = bitmapData.height() / imageHeight;
            bitmapData.draw(framed, runtime::Matrix::translation(-1, -1).then(runtime::Matrix::scaling(scaleX, scaleY)),
                            false);
        }
        upload();
        markAccessed(now);
        return;
    }
    url = imageUrl;
    // Only an exact size match gets here, so the slot's bitmap keeps its dimensions.
    bitmapData = std::move(framed);
    upload();
    markAccessed(now);
}

// Creates the texture on the first upload and updates that same object afterwards, so holders of
// the shared pointer follow the slot to its next image.
void ImageRepositoryItem::upload() {
    if (!bitmapTexture) {
        bitmapTexture = std::make_shared<BitmapTexture>(bitmapData);
    } else {
        bitmapTexture->updateTexture(bitmapData);
    }
}

}  // namespace halvane
