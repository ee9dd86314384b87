/*
 * Draws a set of characters into one bitmap and offers each as a texture cut from it. The
 * constructor decodes the UTF-8 string to codes, places one text field per character in rows,
 * renders them all and records a region and a sub-texture for each. Both tables are indexed by the
 * code's distance from the smallest code, and the lookups use the same offset.
 */
#include "graphics/BitmapFontAtlas.h"

#include "app/Constants.h"
#include "runtime/text/TextField.h"

#include <algorithm>
#include <cmath>

namespace halvane {
namespace {

// Writes one code as one to four UTF-8 bytes: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string toUtf8(int code) {
    if (code < 0x80) return std::string(1, char(code));
    if (code < 0x800) return {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
    if (code < 0x10000) {
        return {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
    }
    return {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)), char(0x80 | ((code >> 6) & 0x3F)),
            char(0x80 | (code & 0x3F))};
}

}  // namespace

std::vector<int> BitmapFontAtlas::charCodes(std::string_view text) {
    std::vector<int> codes;
    codes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length, and 0 marks a byte that cannot start a character. For
        // 0xC3 0xA9 the length is 2, the code starts at 3 and ends as (3 << 6) | 0x29 = 0xE9.
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        int code = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // A broken sequence gives the replacement character and moves on by one byte, so a good
        // character after it survives: 0xC3 followed by "A" gives 0xFFFD and 0x41.
        codes.push_back(valid ? code : 0xFFFD);
        i += valid ? std::size_t(length) : 1;
    }
    return codes;
}

BitmapFontAtlas::BitmapFontAtlas(std::string fontName, int fontSize, std::uint32_t fontColor,
                                 std::string_view characters)
    : characters_(charCodes(characters)) {
    textFormat_.font = std::move(fontName);
    textFormat_.size = Constants::applyScreenSize(fontSize);
    textFormat_.color = fontColor;
    for (int code : characters_) {
        smallestCharCode_ = std::min(smallestCharCode_, code);
        biggestCharCode_ = std::max(biggestCharCode_, code);
    }

    struct Cell {
        runtime::TextField field;
        runtime::Point position;
    };
    std::vector<Cell> cells;
    cells.reserve(characters_.size());
    double x = 0, y = 0, rowHeight = 0, width = 0, height = 0;
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        // One field per character, as the classic engine draws it on its own.
        runtime::TextField field(toUtf8(characters_[i]), textFormat_);
        // With a limit of 100 and a gap of 2, fields 30 wide land at 0, 32 and 64; the fourth
        // would reach 126 and starts a new row.
        if (x + field.width() >= MAX_ATLAS_SIZE) {
            x = 0;
            y += rowHeight + DISTANCE_BETWEEN_CHARACTERS;
            rowHeight = 0;
        }
        // The character counts towards the row it lands in, so a row can never be lower than its
        // tallest character.
        rowHeight = std::max(rowHeight, field.height());
        width = std::max(width, x + field.width());
        height = std::max(height, y + field.height());
        cells.push_back({std::move(field), {x, y}});
        // The field has been moved into the list, so its width is read from there.
        x += cells.back().field.width() + DISTANCE_BETWEEN_CHARACTERS;
    }

    // Rounded up so that a fractional extent keeps its last pixel.
    atlasBitmapData_ = runtime::Bitmap(int(std::ceil(width)), int(std::ceil(height)));
    for (const Cell& cell : cells) cell.field.render(atlasBitmapData_, cell.position);
    atlas_ = runtime::Texture::fromBitmap(atlasBitmapData_, false);

    if (characters_.empty()) return;
    // The tables cover the whole span of codes, gaps included: "AZ" gives 90 - 65 + 1 = 26 slots,
    // of which 24 stay empty.
    std::size_t range = std::size_t(biggestCharCode_ - smallestCharCode_) + 1;
    characterRegions_.resize(range);
    characterTextures_.resize(range);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        runtime::Rectangle region = cells[i].field.charBoundaries(0);
        // The boundaries are relative to the field; adding the cell's position turns them into
        // atlas coordinates.
        region.x += cells[i].position.x;
        region.y += cells[i].position.y;
        // A character given twice is drawn twice, and its later cell takes the slot.
        std::size_t index = std::size_t(characters_[i] - smallestCharCode_);
        characterRegions_[index] = region;
        characterTextures_[index] = runtime::Texture::fromTexture(atlas_, region);
    }
}

std::shared_ptr<runtime::Texture> BitmapFontAtlas::getAtlasTexture(int charCode) const {
    // A code inside the span that was not among the characters also gives null, from its empty
    // slot.
    return inRange(charCode) ? characterTextures_[std::size_t(charCode - smallestCharCode_)] : nullptr;
}

std::optional<runtime::Rectangle> BitmapFontAtlas::characterRegion(int charCode) const {
    return inRange(charCode) ? characterRegions_[std::size_t(charCode - smallestCharCode_)] : std::nullopt;
}

bool BitmapFontAtlas::containsCharactersInString(std::string_view string) const {
    for (int code : charCodes(string)) {
        // Asks for the region, not just the span, so a code in a gap counts as missing. An empty
        // string counts as contained.
        if (!characterRegion(code)) return false;
    }
    return true;
}

}  // namespace halvane
