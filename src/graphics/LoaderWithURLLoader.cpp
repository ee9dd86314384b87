/*
 * Feeds the bytes of a finished download, or the disk cache's copy, into one shared decoding path
 * that hands this object back to the handler that runs.
 */
#include "graphics/LoaderWithURLLoader.h"

namespace halvane {

void LoaderWithURLLoader::load(runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner, OnDecoded onDecoded,
                               OnFailed onFailed) {
    decode(urlLoader->data(), decoder, std::move(owner), std::move(onDecoded), std::move(onFailed));
}

void LoaderWithURLLoader::loadCached(std::string bytes, runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner,
                                     OnDecoded onDecoded, OnFailed onFailed) {
    fromDiskCache_ = true;
    decode(std::move(bytes), decoder, std::move(owner), std::move(onDecoded), std::move(onFailed));
}

void LoaderWithURLLoader::decode(std::string bytes, runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner,
                                 OnDecoded onDecoded, OnFailed onFailed) {
    // Both callbacks hold this pointer, so the object and its download outlive the caller's own
    // reference. The object must already be owned by a shared_ptr.
    auto self = shared_from_this();
    decoder.decode(
        std::move(bytes), std::move(owner),
        [self, onDecoded = std::move(onDecoded)](runtime::Bitmap bitmap) { onDecoded(*self, std::move(bitmap)); },
        [self, onFailed = std::move(onFailed)] {
            // The failure handler defaults to empty, and calling an empty std::function throws.
            if (onFailed) onFailed(*self);
        },
        1);
}

}  // namespace halvane
