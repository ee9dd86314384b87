#pragma once

#include "graphics/BitmapTexture.h"
#include "runtime/pixels/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace halvane {

// One slot of an image pool: a square bitmap with a 1-pixel transparent border around the image,
// and its texture.
class ImageRepositoryItem {
public:
    // The bitmap is (width + 2) × (height + 2), transparent.
    ImageRepositoryItem(int width, int height);

    // Takes a decoded image: copied inside the border when it has the slot's width, otherwise
    // scaled over the whole bitmap. Then uploads it and marks the slot accessed at `now`.
    void load(const std::string& imageUrl, const runtime::Bitmap& bitmap, std::uint64_t now);
    // The same for an image decoded inside a 1-pixel transparent border. When it has exactly the
    // slot's size it becomes the slot's bitmap as it is, without a copy.
    void loadFramed(const std::string& imageUrl, runtime::Bitmap framed, std::uint64_t now);
    // `now` comes from the pool's access counter, which orders accesses strictly.
    void markAccessed(std::uint64_t now) { lastAccessTime = now; }

    runtime::Bitmap bitmapData;
    std::string url;
    std::shared_ptr<BitmapTexture> bitmapTexture;
    std::uint64_t lastAccessTime = 0;

private:
    void upload();

    int width_;
    int height_;
};

}  // namespace halvane
