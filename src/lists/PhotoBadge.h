#pragma once

#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "runtime/display/Quad.h"

#include <memory>
#include <string>
#include <string_view>

namespace halvane {

// A small dark tag with white text in a corner of a large photo ("1/3", "ALT"). It is one target
// for touches: a tap anywhere on it reaches the screen as a tap on an object of its name.
class PhotoBadge : public Control {
public:
    static constexpr std::string_view MEDIA_COUNT_NAME = "mediaCountBadge";
    static constexpr std::string_view ALT_TEXT_NAME = "altTextBadge";
    static constexpr std::uint32_t BACKGROUND_COLOR = 0x000000;
    static constexpr double BACKGROUND_ALPHA = 0.6;

    explicit PhotoBadge(std::string_view name);

    void initialize() override;
    void setText(std::string_view text);
    std::string text() const { return label_ ? label_->getText().value_or("") : text_; }

    runtime::DisplayObject* hitTest(runtime::Point localPoint) override;
    std::string className() const override { return "PhotoBadge"; }

protected:
    void validateSize() override;

private:
    std::string text_;
    std::shared_ptr<runtime::Quad> background_;
    std::shared_ptr<FTELabel> label_;
};

}  // namespace halvane
