#pragma once

#include "runtime/textures/Texture.h"

#include <cstdint>
#include <memory>

namespace halvane {

// A solid rectangle texture inside a 1-pixel transparent margin, so its edges stay smooth when it
// is drawn rotated or scaled.
class SmoothQuad {
public:
    // color is 0xRRGGBB; the texture is (width + 2) × (height + 2).
    static SmoothQuad generateSmoothQuad(int width, int height, std::uint32_t color);

    SmoothQuad(int specifiedWidth, int specifiedHeight, std::shared_ptr<runtime::Texture> texture)
        : specifiedWidth(specifiedWidth), specifiedHeight(specifiedHeight), texture(std::move(texture)) {}

    int specifiedWidth;
    int specifiedHeight;
    std::shared_ptr<runtime::Texture> texture;
};

}  // namespace halvane
