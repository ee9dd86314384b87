#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvane::photoservice::mastodon {

// The blurhash of RGB rows, with 4 × 3 components, as servers send it beside an image.
std::string blurhash(const std::vector<std::uint8_t>& rgb, int width, int height);

}  // namespace halvane::photoservice::mastodon
