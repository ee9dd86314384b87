#include "graphics/Control.h"

#include "runtime/events/Event.h"

namespace halvane {

Control::Control() {
    requestValidation();
    addedToStage_ = addEventListener(runtime::Event::ADDED_TO_STAGE, [this] { onFirstAddedToStage(); });
}

void Control::onFirstAddedToStage() {
    // An ancestor's initialize may have taken this control off the stage before the broadcast
    // reached it; it initialises when it really arrives.
    if (!stage()) return;
    addedToStage_.reset();
    if (initialized) return;
    initialize();
    initialized = true;
    dispatchEventWith(INITIALIZED);
}

void Control::validate() {
    if (!stage() || !initialized) return;
    if (!invalidSize_) return;
    // Cleared first, so what validateSize invalidates again is laid out again.
    invalidSize_ = false;
    try {
        validateSize();
    } catch (...) {
        invalidateSize();
        throw;
    }
}

void Control::setExplicitWidth(int value) {
    if (value == explicitWidth_) return;
    explicitWidth_ = value;
    invalidateSize();
}

void Control::setExplicitHeight(int value) {
    if (value == explicitHeight_) return;
    explicitHeight_ = value;
    invalidateSize();
}

void Control::setExplicitSize(int explicitWidth, int explicitHeight) {
    setExplicitWidth(explicitWidth);
    setExplicitHeight(explicitHeight);
}

void Control::setVisible(bool value) {
    DisplayObjectContainer::setVisible(value);
    if (value) {
        onShow();
    } else {
        onHide();
    }
}

void Control::render(runtime::RenderSupport& support, const runtime::Matrix& parentToStage, double parentAlpha) {
    if (!hasVisibleArea()) return;
    validate();
    DisplayObjectContainer::render(support, parentToStage, parentAlpha);
}

}  // namespace halvane
