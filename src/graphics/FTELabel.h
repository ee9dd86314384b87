#pragma once

#include "graphics/Label.h"
#include "runtime/display/Image.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/textures/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvane {

// Text laid out by the text engine, broken at maxWidth and drawn once per change into one texture.
// When the text is taller than maxHeight the font takes the largest size below its own at which
// it fits, keeping the wrapping width (TextFitter). The label's size is the rendered text's (0 × 0
// when empty); its explicit size is ignored.
class FTELabel : public Label {
public:
    static constexpr int DEFAULT_MAX_SIZE = 2048;

    // fontSize is before screen scaling (Constants::applyScreenSize); color is 0xRRGGBB.
    explicit FTELabel(double fontSize = 22, std::string fontName = "Halvane", std::uint32_t color = 0);

    std::optional<std::string> getText() const override { return text_; }
    // The same text again changes nothing; a new one renders at the next validation.
    void setText(std::string_view text) override;
    void setMaxSize(int maxWidth = DEFAULT_MAX_SIZE, int maxHeight = DEFAULT_MAX_SIZE);
    // Each line centred within the label, for messages that are centred as a block; off: flush left.
    void setCentredLines(bool centred);
    bool centredLines() const { return centredLines_; }
    // Drops the rendered text; the text stays and renders again at the next validation.
    void clearText();

    double fontSize() const { return fontSize_; }
    const std::string& fontDescription() const { return fontDescription_; }
    std::uint32_t fontColor() const { return fontColor_; }
    int maxWidth() const { return maxWidth_; }
    int maxHeight() const { return maxHeight_; }
    // The pixel size of the last rendering, 0 when nothing is shown.
    int renderedFontSize() const { return renderedFontSize_; }
    const runtime::Bitmap& bitmapData() const { return bitmapData_; }
    const std::shared_ptr<runtime::Texture>& texture() const { return texture_; }

    void dispose() override;

protected:
    void validateSize() override;

private:
    // Drops the rendering without asking for a layout; false when there was none.
    bool releaseText();
    void render(const std::string& text);

    std::string fontDescription_;
    double fontSize_;
    std::uint32_t fontColor_;
    std::optional<std::string> text_;
    int maxWidth_ = DEFAULT_MAX_SIZE;
    int maxHeight_ = DEFAULT_MAX_SIZE;
    bool centredLines_ = false;
    int renderedFontSize_ = 0;
    runtime::Bitmap bitmapData_;
    std::shared_ptr<runtime::Texture> texture_;
    std::shared_ptr<runtime::Image> image_;
};

}  // namespace halvane
