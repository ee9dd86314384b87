#pragma once

#include "graphics/URLLoaderWithURL.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/pixels/ImageDecoder.h"

#include <functional>
#include <memory>
#include <string>

namespace halvane {

// Decodes the bytes of a finished download off the event thread, into a bitmap with the pool's
// 1-pixel transparent border already around the image; or the disk cache's copy of its address,
// the same way. The decoding keeps the download (and so its current callbacks) until it delivers;
// undecodable bytes deliver nothing.
class LoaderWithURLLoader : public std::enable_shared_from_this<LoaderWithURLLoader> {
public:
    using OnDecoded = std::function<void(LoaderWithURLLoader& loader, runtime::Bitmap bitmap)>;
    using OnFailed = std::function<void(LoaderWithURLLoader& loader)>;

    explicit LoaderWithURLLoader(std::shared_ptr<URLLoaderWithURL> urlLoader) : urlLoader(std::move(urlLoader)) {}

    // The handlers run on the event thread while owner lives.
    void load(runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner, OnDecoded onDecoded,
              OnFailed onFailed = {});
    // The same for bytes the disk cache held for the download's address.
    void loadCached(std::string bytes, runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner,
                    OnDecoded onDecoded, OnFailed onFailed = {});

    // The bytes came from the disk cache, not the network.
    bool fromDiskCache() const { return fromDiskCache_; }

    std::shared_ptr<URLLoaderWithURL> urlLoader;

private:
    void decode(std::string bytes, runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner,
                OnDecoded onDecoded, OnFailed onFailed);

    bool fromDiskCache_ = false;
};

}  // namespace halvane
