#pragma once

#include "graphics/BitmapFontAtlas.h"
#include "graphics/Label.h"

#include <memory>
#include <string>

namespace halvane {

// Text composed of an atlas' character images, without any text layout. Rows break between any
// two characters at the explicit width, which must be set before the label is laid out.
class BitmapFontLabel : public Label {
public:
    BitmapFontLabel() = default;

    void setAtlas(std::shared_ptr<BitmapFontAtlas> atlas);
    const std::shared_ptr<BitmapFontAtlas>& atlas() const { return atlas_; }
    // Lays the label out again at the next validation, even for the same text.
    void setText(std::string_view text) override;
    std::optional<std::string> getText() const override { return text_; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<BitmapFontAtlas> atlas_;
    std::string text_;
};

}  // namespace halvane
