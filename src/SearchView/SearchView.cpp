/*
 * Runs account searches and lists the users found. The list's title row hands its query to search,
 * which empties the list, shows a pulsing label and asks the backend. The answer ends in
 * onSearchComplete or onSearchFailed; both call stopSearching first and then dispatch
 * SEARCH_COMPLETE. A running number ties each answer to its search, so that a newer search makes
 * older answers void.
 */
#include "SearchView/SearchView.h"

#include "SearchView/SearchViewUsersListTitleItemView.h"
#include "app/Constants.h"
#include "lists/WindowNavigator.h"
#include "controls/BackButton.h"
#include "controls/CornerBackButton.h"
#include "graphics/FTELabel.h"
#include "lists/PhotoStreamsList.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/animation/Tween.h"
#include "runtime/core/AppContext.h"
#include "runtime/display/Stage.h"
#include "runtime/events/EnterFrameEvent.h"
#include "service/PhotoBackend.h"

#include <algorithm>

namespace halvane {

namespace {
// The counter is static and outlives any one screen, so its reset is registered here with the
// application context.
const runtime::AppContext::Reset resetSearchCount([] { SearchView::searchCount = 0; });
}

SearchView::SearchView(runtime::TimerScheduler& timers) : timers_(timers) {}

SearchView::~SearchView() = default;

void SearchView::initialize() {
    Control::initialize();
    runtime::Stage* stage = this->stage();
    // Needs the stage, so the screen must already be on it. validateSize later centres the label
    // in this size.
    setExplicitSize(int(stage->stageWidth()), int(stage->stageHeight()));

    list_ = addChild(std::make_shared<PhotoStreamsList>());
    // The callback holds the screen weakly: the screen owns the list and the list keeps the row
    // factory, so a strong pointer would form a cycle and keep the screen alive.
    SearchViewUsersListTitleItemView::Host host{
        this, [self = std::weak_ptr(std::static_pointer_cast<SearchView>(shared_from_this()))](const std::string& query) {
            if (auto view = self.lock(); view && !view->isDisposed()) view->search(query);
        }};
    list_->init([host] { return std::make_shared<SearchViewUsersListTitleItemView>(host); });

    label_ = addChild(std::make_shared<FTELabel>(LABEL_FONT_SIZE));
    label_->setCentredLines(true);
    label_->setName("label");
    label_->setMaxSize(int(stage->stageWidth() - 2 * Constants::DISTANCE_BETWEEN_CONTROLS));
    label_->setTouchable(false);
    label_->setVisible(false);

    backButton_ = addChild(std::make_shared<CornerBackButton>(timers_));
    for (std::string_view type : {BackButton::GO_BACK, BackButton::GO_HOME})
        subscriptions_ += backButton_->addEventListener(type, [this] { goBack(); });
}

// Null before initialize, and also when the list's title item is missing or of another type.
std::shared_ptr<SearchViewUsersListTitleItemView> SearchView::titleRow() const {
    return list_ ? std::dynamic_pointer_cast<SearchViewUsersListTitleItemView>(list_->titleItemView()) : nullptr;
}

void SearchView::search(const std::string& query) {
    // Before initialize there is no list or label to work on.
    if (!initialized || isDisposed()) return;
    list_->resetListDataProvider();
    showLabel(SEARCHING_TEXT);
    // The glow starts with no blur; the tween below moves the blur between 0 and the maximum and
    // back.
    label_->setFilter(runtime::GlowFilter{0x000000, 1.0, 0.0, 0.0, 1.0});
    auto* label = label_.get();
    searchingTween_ = std::make_shared<runtime::Tween>(std::weak_ptr(label_), SEARCHING_GLOW_TIME,
                                                       runtime::Transitions::easeInOut);
    searchingTween_
        ->animateFromTo(
            [label](double blur) {
                // The filter is looked up on each step because stopSearching takes it off the
                // label.
                if (auto* glow = label->filter()) glow->blurX = glow->blurY = blur;
            },
            0, SEARCHING_GLOW_MAX_BLUR)
        .setReverse(true)
        .setRepeatCount(0);
    // Advanced by the frames of the stage the screen is on, so it stops with the screen.
    frames_ = addEventListener<runtime::EnterFrameEvent>(runtime::Event::ENTER_FRAME, [this](runtime::EnterFrameEvent& e) {
        if (searchingTween_) searchingTween_->advanceTime(e.passedTime());
    });
    searching_ = true;
    ++searchCount;

    // If one search takes number 1 and the next takes 2 before the first is answered, answer 1 no
    // longer matches searchNumber_ and is dropped.
    const std::uint64_t number = ++searchNumber_;
    // The request is not cancelled when the screen goes: its answer must find out.
    auto current = [self = std::weak_ptr(std::static_pointer_cast<SearchView>(shared_from_this())), number] {
        auto view = self.lock();
        return view && !view->isDisposed() && view->searchNumber_ == number ? view : nullptr;
    };
    PhotoBackend::instance().searchAccounts(
        query, MAX_USERS_COUNT,
        [current](const std::vector<AccountRef>& found) {
            if (auto view = current()) view->onSearchComplete(found);
        },
        [current](const ServiceError&) {
            if (auto view = current()) view->onSearchFailed();
        });
    dispatchEventWith(SEARCH_STARTED);
}

void SearchView::onSearchComplete(const std::vector<AccountRef>& found) {
    // Must come before showLabel, because it hides the label; the other way round the result text
    // would vanish at once.
    stopSearching();
    int added = 0;
    for (const AccountRef& account : found) {
        if (added == MAX_USERS_COUNT) break;
        // Accounts for which the cache gives no user are skipped and do not count towards the
        // limit: three found with one skipped make two rows.
        if (auto user = UsersAndTagsCache::instance().getUserByAccount(account)) {
            list_->addPhotoStream(user);
            ++added;
        }
    }
    // Also reached when accounts were found but none of them gave a user.
    if (added == 0) showLabel(NO_RESULTS_TEXT);
    dispatchEventWith(SEARCH_COMPLETE);
}

void SearchView::onSearchFailed() {
    stopSearching();
    showLabel(UNAVAILABLE_TEXT);
    // A failure sends the same event as a success, so listeners learn that the search has ended
    // either way.
    dispatchEventWith(SEARCH_COMPLETE);
}

void SearchView::stopSearching() {
    searching_ = false;
    frames_.reset();
    searchingTween_.reset();
    // dispose calls this too, possibly on a screen that was never initialized and has no label.
    if (label_) {
        label_->setFilter(std::nullopt);
        label_->setVisible(false);
    }
}

void SearchView::showLabel(std::string_view text) {
    label_->setText(text);
    label_->setVisible(true);
    // A new text has a new width, so the label must be centred again.
    invalidateSize();
}

void SearchView::validateSize() {
    label_->validate();
    // A label 200 wide on a screen of 640 gets x = 320 - 100 = 220; fractions are cut to whole
    // pixels.
    label_->setPosition(int(explicitWidth() / 2.0 - label_->width() / 2),
                        int(explicitHeight() / 2.0 - label_->height() / 2));
}

void SearchView::onShow() {
    // The null checks let the screen be shown or hidden before initialize has built its children.
    if (list_) list_->setVisible(true);
    // The back key presses the back button even while it is hidden: only the visible screen's counts.
    if (backButton_ && backButton_->backButton()) backButton_->backButton()->setEnabled(true);
}

void SearchView::onHide() {
    if (list_) list_->setVisible(false);
    if (backButton_ && backButton_->backButton()) backButton_->backButton()->setEnabled(false);
}

void SearchView::goBack() {
    // Without a window navigator the press has no effect.
    if (auto* window = WindowNavigator::instance()) window->hideSearchView();
}

void SearchView::dispose() {
    // Ends the animation while the label still exists. No SEARCH_COMPLETE is sent from here, and
    // an answer that comes later is dropped by the isDisposed test in search.
    stopSearching();
    subscriptions_.clear();
    Control::dispose();
}

}  // namespace halvane
