// Downloaded image bytes, decoded whole into a bordered bitmap as the image repository asks.
#include "FuzzInput.h"

#include "runtime/pixels/ImageDecoder.h"

// Input that does not decode ends the run without a finding. Otherwise the header must be readable
// too, and the border of 1 adds a pixel on each side: a declared 10 by 5 gives 12 by 7.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using halvane::runtime::ImageDecoder;
    const auto bytes = halvane::fuzz::text(data, size);
    const auto bitmap = ImageDecoder::decodeNow(bytes, 1);
    if (bitmap.isNull()) return 0;
    const auto header = ImageDecoder::readHeader(bytes);
    halvane::fuzz::require(header && bitmap.width() == header->width + 2 && bitmap.height() == header->height + 2,
                           "the decoded size is the declared one, bordered");
    // The header can be dereferenced here because the check above aborts when it is absent.
    halvane::fuzz::require(header->width <= ImageDecoder::MAX_DIMENSION && header->height <= ImageDecoder::MAX_DIMENSION,
                           "nothing over the size limit is decoded");
    halvane::fuzz::require(bitmap.getPixel(0, 0) == 0, "the border is transparent");
    return 0;
}
