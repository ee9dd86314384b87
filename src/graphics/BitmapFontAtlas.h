#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/text/TextFormat.h"
#include "runtime/textures/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

// A set of characters drawn once into one texture, so that labels made of them cost no text
// layout: each character is a sub-texture covering its cell (advance × line height).
class BitmapFontAtlas {
public:
    static constexpr int DISTANCE_BETWEEN_CHARACTERS = 2;
    static constexpr int MAX_ATLAS_SIZE = 1024;

    // fontSize is before screen scaling (Constants::applyScreenSize); characters is UTF-8.
    BitmapFontAtlas(std::string fontName, int fontSize, std::uint32_t fontColor, std::string_view characters);

    // The character's sub-texture; null for a code outside the set.
    std::shared_ptr<runtime::Texture> getAtlasTexture(int charCode) const;
    // The character's cell in the atlas; nothing for a code outside the set.
    std::optional<runtime::Rectangle> characterRegion(int charCode) const;
    // True when every character of the string is in the set (and for the empty string).
    bool containsCharactersInString(std::string_view string) const;

    const runtime::TextFormat& textFormat() const { return textFormat_; }
    const std::vector<int>& characters() const { return characters_; }
    int charactersLength() const { return int(characters_.size()); }
    int smallestCharCode() const { return smallestCharCode_; }
    int biggestCharCode() const { return biggestCharCode_; }
    const runtime::Bitmap& atlasBitmapData() const { return atlasBitmapData_; }
    const std::shared_ptr<runtime::Texture>& atlas() const { return atlas_; }

    // Extra space between rows of a BitmapFontLabel.
    int distanceBetweenLines = 0;

    // The code points of UTF-8 text; a malformed byte becomes U+FFFD.
    static std::vector<int> charCodes(std::string_view text);

private:
    bool inRange(int charCode) const { return charCode >= smallestCharCode_ && charCode <= biggestCharCode_; }

    runtime::TextFormat textFormat_;
    std::vector<int> characters_;
    int smallestCharCode_ = 2147483647;
    int biggestCharCode_ = 0;
    runtime::Bitmap atlasBitmapData_;
    std::shared_ptr<runtime::Texture> atlas_;
    // Indexed by code − smallestCharCode_; codes in the range but not in the set have no entry.
    std::vector<std::optional<runtime::Rectangle>> characterRegions_;
    std::vector<std::shared_ptr<runtime::Texture>> characterTextures_;
};

}  // namespace halvane
