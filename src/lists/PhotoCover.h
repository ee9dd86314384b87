#pragma once

#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"
#include "runtime/textures/Texture.h"

#include <memory>
#include <string>
#include <string_view>

namespace halvane {

// What a sensitive photo shows until it is revealed: its blurhash, decoded small and drawn at the
// cell's size, or a plain dark fill without one; in large cells also its warning. One target for
// touches, as the screen recognises it by name.
class PhotoCover : public Control {
public:
    static constexpr std::string_view NAME = "hiddenPhotoCover";
    static constexpr std::uint32_t FILL_COLOR = 0x2A2A2A;
    static constexpr int MIN_BLUR_SIDE = 16;
    static constexpr int MAX_BLUR_SIDE = 128;
    // Pixels times components of one decode: about a millisecond.
    static constexpr double MAX_DECODE_WORK = 200000;
    static constexpr std::string_view TAP_HINT = "Tap to show";

    explicit PhotoCover(bool showWarning);

    void initialize() override;
    // The blurhash (empty or invalid: the dark fill) and the warning text.
    void show(std::string_view blurhash, std::string_view warning);

    bool showsBlur() const { return blur_ && blur_->visible(); }
    const std::string& blurhash() const { return blurhash_; }
    const std::shared_ptr<FTELabel>& warning() const { return warning_; }
    const std::shared_ptr<runtime::Image>& blur() const { return blur_; }

    runtime::DisplayObject* hitTest(runtime::Point localPoint) override;
    void dispose() override;
    std::string className() const override { return "PhotoCover"; }

protected:
    void validateSize() override;

private:
    // Decodes the blurhash at this many pixels a side, unless it is decoded so already.
    void decodeBlur(int side);

    bool showWarning_;
    int decodedSide_ = 0;
    std::string blurhash_;
    std::string warningText_;
    std::shared_ptr<runtime::Quad> fill_;
    std::shared_ptr<runtime::Image> blur_;
    // Made once, then updated in place for each photo the cell shows.
    std::shared_ptr<runtime::Texture> blurTexture_;
    std::shared_ptr<runtime::Quad> shade_;
    std::shared_ptr<FTELabel> warning_;
};

}  // namespace halvane
