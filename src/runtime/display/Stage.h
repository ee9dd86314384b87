#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/TouchProcessor.h"
#include "runtime/display/ValidationQueue.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace halvane::runtime {

// The root of the display list: a viewport of stageWidth × stageHeight, a background colour (the
// renderer clears with it), touch processing and the broadcasts of frames and keys. Create it with
// std::make_shared.
class Stage : public DisplayObjectContainer {
public:
    Stage(double stageWidth, double stageHeight, std::uint32_t color = 0x000000);
    ~Stage() override;

    double stageWidth() const { return stageWidth_; }
    double stageHeight() const { return stageHeight_; }
    // Dispatches "resize" on the stage when the size changes.
    void setStageSize(double width, double height);
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t color) { color_ = color; }

    TouchProcessor& touchProcessor() { return *touchProcessor_; }

    // The screen's density in dots per inch, for distances meant in inches (drag thresholds); an
    // unknown one (not positive or not a number) counts as DEFAULT_DPI.
    static constexpr double DEFAULT_DPI = 160;
    double dpi() const { return dpi_; }
    void setDpi(double dpi);

    // Delivers a KeyboardEvent ("keyDown" or "keyUp") to every object on the stage that listens.
    // Returns false when a listener called preventDefault.
    bool dispatchKeyEvent(std::string_view type, int keyCode, unsigned modifiers = 0, bool repeat = false);
    // Broadcasts an EnterFrameEvent to every object on the stage that listens.
    void advanceEnterFrame(double passedTime);
    // Whether any object on the stage listens to frames (something moves by them).
    bool hasEnterFrameListeners();
    // The validation pass before rendering: validates the objects on the stage that asked for it.
    void validate();
    ValidationQueue& validationQueue() { return validationQueue_; }
    const ValidationQueue& validationQueue() const { return validationQueue_; }
    // Validates, then draws every visible object.
    void render(RenderSupport& support);
    using DisplayObjectContainer::render;

    // Points outside the viewport hit nothing; points inside that hit no child hit the stage.
    DisplayObject* hitTest(Point localPoint) override;

private:
    double stageWidth_;
    double stageHeight_;
    std::uint32_t color_;
    double dpi_ = DEFAULT_DPI;
    std::unique_ptr<TouchProcessor> touchProcessor_;
    ValidationQueue validationQueue_{*this};
};

}  // namespace halvane::runtime
