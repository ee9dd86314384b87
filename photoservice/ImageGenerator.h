#pragma once

#include <cstdint>
#include <string>

namespace halvane::photoservice {

enum class ImageKind { Photo, ProfilePicture };

// A deterministic picture for `key`, as JPEG bytes; empty if encoding failed.
std::string generateJpeg(int width, int height, std::uint64_t key, ImageKind kind = ImageKind::Photo);
// A PNG whose header declares width × height but whose pixel data is cut short after a few rows.
std::string pngWithOversizedHeader(int width, int height);
std::uint64_t hashKey(const std::string& text);

}  // namespace halvane::photoservice
