#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvane::photoservice {

enum class ImageKind { Photo, ProfilePicture };

// A deterministic picture for `key`, as JPEG bytes; empty if encoding failed.
std::string generateJpeg(int width, int height, std::uint64_t key, ImageKind kind = ImageKind::Photo);
// The same picture as generateJpeg's photo, as rows of RGB bytes (for a blurhash of it).
std::vector<std::uint8_t> generatePixels(int width, int height, std::uint64_t key);
// A PNG whose header declares width × height but whose pixel data is cut short after a few rows.
std::string pngWithOversizedHeader(int width, int height);

// Images that once brought decoders down, for the hostile-image fault and the tests.
enum class HostileImage {
    PngChunkPastEnd,  // 41 bytes: a header, then a pHYs chunk that claims 0x02000009 bytes
    PngTextPastEnd,   // the same with a tEXt chunk
    JpegHiddenFrame,  // a 16 × 16 frame hidden where a header walker sees it; the real frame is 20000 × 20000
};
inline constexpr HostileImage HOSTILE_IMAGES[] = {HostileImage::PngChunkPastEnd, HostileImage::PngTextPastEnd,
                                                  HostileImage::JpegHiddenFrame};
std::string hostileImage(HostileImage kind);

std::uint64_t hashKey(const std::string& text);

}  // namespace halvane::photoservice
