/*
 * Builds a tilted band with a back button on it, forwards the band's touches to that button and
 * passes the button's events on. initialize creates both children, and validateSize lays them out
 * from the stage size, so the control must be on a stage by then.
 */
#include "controls/CornerBackButton.h"

#include "app/Constants.h"
#include "graphics/ImageRepository.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

#include <cmath>

namespace halvane {

CornerBackButton::CornerBackButton(runtime::TimerScheduler& timers) : timers_(timers) {}

void CornerBackButton::initialize() {
    Control::initialize();
    background_ = addChild(std::make_shared<runtime::Image>(ImageRepository::instance().cornerBackButtonTexture));
    subscriptions_ += background_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this](runtime::TouchEvent& event) { backButton_->onTouch(event); });
    backButton_ = addChild(std::make_shared<BackButton>(timers_));
    for (std::string_view type : {BackButton::GO_BACK, BackButton::GO_HOME}) {
        subscriptions_ += backButton_->addEventListener(type, [this, type] { dispatchEventWith(type); });
    }
}

void CornerBackButton::validateSize() {
    runtime::Stage* stage = this->stage();
    const double stageWidth = stage->stageWidth();
    const double bandHeight = Constants::CORNER_BACK_BUTTON_HEIGHT;
    // Sized while level; the tilt goes back on once the layout is done.
    background_->setRotation(0);
    background_->readjustSize(stageWidth, bandHeight);

    backButton_->validate();
    const int drop = int((backButton_->x() + backButton_->width()) * std::tan(Constants::STRIP_ROTATION));
    // Centres the button in the height left below drop: band 100, drop 20 and button 40 give 20 +
    // 20 = 40.
    backButton_->setPosition(Constants::DISTANCE_BETWEEN_CONTROLS,
                             drop + int((bandHeight - drop) * 0.5 - backButton_->height() * 0.5));
    setClipRect(runtime::Rectangle{0, 0, stageWidth, bandHeight});
    background_->setRotation(Constants::STRIP_ROTATION);
    setY(stage->stageHeight() - bandHeight);
}

}  // namespace halvane
