/*
 * Tells short presses from long ones with a single timer, fed alike by touches and the back key. A
 * press starts it; whichever comes first, the release or the tick, stops it and sends its own
 * event. The timer's running state is therefore the only record of a press in progress.
 */
#include "controls/BackButton.h"

#include "graphics/ImageRepository.h"

namespace halvane {

BackButton::BackButton(runtime::TimerScheduler& timers)
    : ImageButton(ImageRepository::instance().backTexture), timers_(timers) {}

void BackButton::initialize() {
    // The base creates the two images that setSize works on, so it has to come first.
    ImageButton::initialize();
    setSize(0.08);
    keys_ += addEventListener<runtime::KeyboardEvent>(runtime::KeyboardEvent::KEY_DOWN, [this](runtime::KeyboardEvent& e) {
        if (e.keyCode() == runtime::KeyboardEvent::BACK) press();
    });
    keys_ += addEventListener<runtime::KeyboardEvent>(runtime::KeyboardEvent::KEY_UP, [this](runtime::KeyboardEvent& e) {
        if (e.keyCode() == runtime::KeyboardEvent::BACK) release();
    });
    timer_ = std::make_unique<runtime::Timer>(timers_, LONG_PRESS_MS);
    timerTick_ = timer_->addEventListener(runtime::Timer::TIMER, [this] {
        // Stopped before the dispatch, so the release that follows finds no running timer and does
        // not send "goBack" as well.
        timer_->stop();
        dispatchEventWith(GO_HOME);
    });
}

void BackButton::onTouch(runtime::TouchEvent& event) {
    ImageButton::onTouch(event);
    if (event.touches().empty()) return;
    const runtime::TouchPhase phase = event.touches().front().phase();
    if (phase == runtime::TouchPhase::Began) {
        press();
    } else if (phase == runtime::TouchPhase::Ended) {
        release();
    }
}

void BackButton::press() {
    // A repeated key-down during a press leaves the running timer alone, so the two seconds count
    // from the first one.
    if (enabled() && timer_ && !timer_->running()) timer_->start();
}

void BackButton::release() {
    // Released after 500 ms this sends "goBack"; after 2500 ms "goHome" has already gone out and
    // nothing more is sent.
    if (!timer_ || !timer_->running()) return;
    timer_->stop();
    dispatchEventWith(GO_BACK);
}

void BackButton::dispose() {
    keys_.clear();
    if (timer_) timer_->stop();
    timerTick_.reset();
    ImageButton::dispose();
}

}  // namespace halvane
