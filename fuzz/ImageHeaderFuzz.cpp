// Downloaded image bytes, as far as the codecs' header readers go.
#include "FuzzInput.h"

#include "runtime/pixels/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto header = halvane::runtime::ImageDecoder::readHeader(halvane::fuzz::text(data, size));
    if (header) halvane::fuzz::require(header->width > 0 && header->height > 0, "a read size is not empty");
    return 0;
}
