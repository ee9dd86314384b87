#include "graphics/BitmapFontLabel.h"

#include "runtime/display/Image.h"

#include <algorithm>

namespace halvane {

void BitmapFontLabel::setAtlas(std::shared_ptr<BitmapFontAtlas> atlas) {
    atlas_ = std::move(atlas);
    invalidateSize();
}

void BitmapFontLabel::setText(std::string_view text) {
    text_ = std::string(text);
    invalidateSize();
}

void BitmapFontLabel::validateSize() {
    // The images only borrow the atlas' sub-textures.
    removeChildren(0, -1, true);
    if (!atlas_) return;
    const double wrapWidth = explicitWidth();
    double x = 0, y = 0, rowHeight = 0;
    for (int code : BitmapFontAtlas::charCodes(text_)) {
        auto texture = atlas_->getAtlasTexture(code);
        if (!texture) continue;
        auto image = addChild(std::make_shared<runtime::Image>(texture));
        // A character that would end at the width or beyond starts the next row; a row always takes
        // at least one character, and counts the height of the characters it holds.
        if (wrapWidth >= 0 && x > 0 && x + image->width() >= wrapWidth) {
            x = 0;
            y += rowHeight + atlas_->distanceBetweenLines;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, image->height());
        image->setPosition(x, y);
        x += image->width();
    }
}

}  // namespace halvane
