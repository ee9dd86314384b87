/*
 * Turns the window's refresh events into the look of the title row. The listeners only set
 * isRefreshing_, and applyState derives the spin and the button states from it; it does nothing
 * until the row is initialized, so an event may arrive earlier without touching missing buttons.
 * Layout measures the buttons unturned, so a pass in the middle of a spin gives the same positions
 * as one at rest.
 */
#include "lists/MainWindowUsersListTitleItemView.h"

#include "app/Constants.h"
#include "controls/ButtonTap.h"
#include "graphics/ImageRepository.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EnterFrameEvent.h"

#include <algorithm>
#include <numbers>

namespace halvane {
namespace {

// The object's size as drawn unturned.
runtime::Point unrotatedSize(runtime::DisplayObject& object) {
    // Width and height follow the turned outline: a 40 by 40 icon at 45 degrees would measure
    // about 57 each way. The angle is put back afterwards, so a running spin goes on from where it
    // was.
    const double rotation = object.rotation();
    object.setRotation(0);
    const runtime::Point size{object.width(), object.height()};
    object.setRotation(rotation);
    return size;
}

}  // namespace

MainWindowUsersListTitleItemView::MainWindowUsersListTitleItemView(Host host) : host_(std::move(host)) {
    // Without a window no refresh events arrive, and the state rests on what isLoading answers in
    // initialize.
    if (host_.window) {
        subscriptions_ += host_.window->addEventListener(REFRESH_START, [this] {
            isRefreshing_ = true;
            applyState();
        });
        subscriptions_ += host_.window->addEventListener(REFRESH_END, [this] {
            isRefreshing_ = false;
            applyState();
        });
    }
    subscriptions_ += addEventListener(INITIALIZED, [this] { applyState(); });
}

void MainWindowUsersListTitleItemView::initialize() {
    TitleItemView::initialize();
    ImageRepository& repository = ImageRepository::instance();
    title_ = addChild(std::make_shared<HalvaneTitleLabel>());
    refreshButton_ = addButton(repository.refreshTexture, [this] {
        if (host_.refresh) host_.refresh();
    });
    refreshButton_->validate();
    searchButton_ = addButton(repository.searchTexture, [this] {
        if (host_.showSearchView) host_.showSearchView();
    });
    logoutButton_ = addButton(repository.logoutTexture, [this] {
        if (host_.logout) host_.logout();
    });
    // A refresh may have begun before this row listened, so its REFRESH_START was missed; asking
    // the host catches up. Without an isLoading callback the row counts as idle.
    isRefreshing_ = host_.isLoading && host_.isLoading();
}

std::shared_ptr<ImageButton> MainWindowUsersListTitleItemView::addButton(const std::shared_ptr<runtime::Texture>& texture,
                                                                         std::function<void()> action) {
    auto button = addChild(std::make_shared<ImageButton>(texture));
    subscriptions_ += onButtonTap(*button, std::move(action));
    return button;
}

void MainWindowUsersListTitleItemView::applyState() {
    if (!initialized) return;
    if (isRefreshing_) {
        // A second REFRESH_START during a spin changes nothing: the buttons are already off, and a
        // new tween would start from the icon's current angle.
        if (refreshTween_) return;
        startSpin();
        for (auto* button : {refreshButton_.get(), searchButton_.get(), logoutButton_.get()}) button->setEnabled(false);
    } else {
        stopSpin();
        // Dropping the tween leaves the icon at whatever angle it had reached. Zero also gives the
        // next spin a full turn to make.
        refreshButton_->setRotation(0);
        refreshButton_->setEnabled(true);
        logoutButton_->setEnabled(true);
        // The login state is read at this moment; without an isLoggedIn callback search stays off.
        searchButton_->setEnabled(host_.isLoggedIn && host_.isLoggedIn());
    }
}

void MainWindowUsersListTitleItemView::startSpin() {
    auto* button = refreshButton_.get();
    refreshTween_ = std::make_shared<runtime::Tween>(refreshButton_, REFRESH_TURN_DURATION, runtime::Transitions::linear);
    // The tween runs from the current angle to a full turn, so starting at 0 makes the end of one
    // turn meet the start of the next. At linear speed the icon is upside down after 1.5 of the 3
    // seconds.
    refreshTween_->animate([button] { return button->rotation(); }, [button](double r) { button->setRotation(r); },
                           2 * std::numbers::pi);
    refreshTween_->setRepeatCount(0);
    // The spin is advanced by the frames of the stage the row is on.
    spinFrames_ = addEventListener<runtime::EnterFrameEvent>(runtime::Event::ENTER_FRAME, [this](runtime::EnterFrameEvent& e) {
        if (refreshTween_) refreshTween_->advanceTime(e.passedTime());
    });
}

void MainWindowUsersListTitleItemView::stopSpin() {
    spinFrames_.reset();
    // An empty refreshTween_ is also the mark for not spinning, which applyState needs to see
    // before it starts another spin.
    refreshTween_.reset();
}

void MainWindowUsersListTitleItemView::validateSize() {
    const int w = explicitWidth();
    const double d = Constants::DISTANCE_BETWEEN_CONTROLS;
    title_->setMaxSize(static_cast<int>(0.9 * w));
    title_->validate();
    title_->setPosition(w / 2.0 - title_->width() / 2, 0);
    const double titleBottom = title_->y() + title_->height();

    const runtime::Point refresh = unrotatedSize(*refreshButton_);
    const runtime::Point search = unrotatedSize(*searchButton_);
    const runtime::Point logout = unrotatedSize(*logoutButton_);
    const double b = std::max({refresh.y, search.y, logout.y});

    // Turned about its own centre, so it spins in place.
    refreshButton_->setPivotX(refresh.x / 2);
    refreshButton_->setPivotY(refresh.y / 2);
    // The position is that of the pivot, the icon's centre. With w 480, d 10, a title bottom of 60
    // and three 40 by 40 buttons, refresh is centred at (450, 80) with its left edge at 430 and
    // its top at 60; search then starts at 380, log-out at 330, and neededHeight is 60.
    refreshButton_->setPosition(static_cast<int>(w - d - refresh.x / 2), static_cast<int>(titleBottom + b / 2));
    const double refreshLeft = refreshButton_->x() - refresh.x / 2;
    const double top = refreshButton_->y() - refresh.y / 2;
    searchButton_->setPosition(refreshLeft - d - search.x, top);
    logoutButton_->setPosition(searchButton_->x() - d - logout.x, top);

    // The first strip starts under the lower part of the title and the buttons.
    neededHeight = static_cast<int>((titleBottom + b) * 0.6);
}

void MainWindowUsersListTitleItemView::dispose() {
    // The spin and the listeners go before the base is disposed, so no frame or window event
    // reaches applyState during the teardown.
    stopSpin();
    subscriptions_.clear();
    TitleItemView::dispose();
}

}  // namespace halvane
