#pragma once

#include "graphics/Label.h"
#include "runtime/display/Image.h"
#include "runtime/textures/Texture.h"

#include <memory>
#include <string_view>

namespace halvane {

// The app's title, in the largest size (from 14, in steps of 2) at which it fits on one line of
// maxWidth.
class HalvaneTitleLabel : public Label {
public:
    static constexpr std::string_view TITLE = "H A L V A N E";
    static constexpr std::string_view FONT = "Minimal";
    static constexpr int DEFAULT_MAX_SIZE = 2048;

    HalvaneTitleLabel() = default;

    void setMaxSize(int maxWidth = DEFAULT_MAX_SIZE, int maxHeight = DEFAULT_MAX_SIZE);
    void clearText();

    int maxWidth() const { return maxWidth_; }
    int maxHeight() const { return maxHeight_; }
    // The pixel size of the last rendering, 0 when nothing is shown.
    int renderedFontSize() const { return renderedFontSize_; }
    const std::shared_ptr<runtime::Texture>& texture() const { return texture_; }

    std::string debugText() const override { return texture_ ? std::string(TITLE) : std::string(); }
    void dispose() override;

protected:
    void validateSize() override;

private:
    // Drops the rendering without asking for a layout; false when there was none.
    bool releaseText();

    int maxWidth_ = DEFAULT_MAX_SIZE;
    int maxHeight_ = DEFAULT_MAX_SIZE;
    int renderedFontSize_ = 0;
    std::shared_ptr<runtime::Texture> texture_;
    std::shared_ptr<runtime::Image> image_;
};

}  // namespace halvane
