#include "graphics/LoaderWithURLLoader.h"

namespace halvane {

void LoaderWithURLLoader::load(runtime::ImageDecoder& decoder, std::weak_ptr<const void> owner, OnDecoded onDecoded,
                               OnFailed onFailed, runtime::SquareFit fit) {
    auto self = shared_from_this();
    decoder.decode(
        urlLoader->data(), std::move(owner),
        [self, onDecoded = std::move(onDecoded)](runtime::Bitmap bitmap) { onDecoded(*self, std::move(bitmap)); },
        [self, onFailed = std::move(onFailed)] {
            if (onFailed) onFailed(*self);
        },
        1, fit);
}

}  // namespace halvane
