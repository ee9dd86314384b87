/*
 * Shows a copied comment above the photo streams of the accounts and tags it mentions.
 * initialize() builds the list and the back button and has to run before load(), which fills the
 * list from the shared cache. Going back is left to the window navigator, while onShow() and
 * onHide() switch the list's visibility and the back button together.
 */
#include "screens/UsersAndTagsView.h"

#include "PhotoStreamView/CommentControl.h"
#include "lists/WindowNavigator.h"
#include "controls/BackButton.h"
#include "controls/CornerBackButton.h"
#include "lists/PhotoStreamsList.h"
#include "model/Tag.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/core/AppContext.h"
#include "runtime/display/Stage.h"
#include "runtime/list/ListItem.h"
#include "screens/UsersAndTagsViewPhotoStreamsListTitleItemView.h"

#include <algorithm>

namespace halvane {

namespace {
// The count is static and dispose() does not lower it, so it outlives the screens until this reset
// sets it to 0.
const runtime::AppContext::Reset resetViewsCount([] { UsersAndTagsView::viewsCount = 0; });
}

UsersAndTagsView::UsersAndTagsView(runtime::TimerScheduler& timers) : timers_(timers) {}

void UsersAndTagsView::initialize() {
    Control::initialize();
    ++viewsCount;
    runtime::Stage* stage = this->stage();
    // The view must already be on the stage here, as its size is taken from it.
    setExplicitSize(int(stage->stageWidth()), int(stage->stageHeight()));
    list_ = addChild(std::make_shared<PhotoStreamsList>());
    list_->init([] { return std::make_shared<UsersAndTagsViewPhotoStreamsListTitleItemView>(); });
    backButton_ = addChild(std::make_shared<CornerBackButton>(timers_));
    // The navigator is looked up at the press rather than kept, and a press without one does
    // nothing.
    subscriptions_ += backButton_->addEventListener(BackButton::GO_BACK, [] {
        if (auto* window = WindowNavigator::instance()) window->hideUsersAndTagsView();
    });
    subscriptions_ += backButton_->addEventListener(BackButton::GO_HOME, [] {
        if (auto* window = WindowNavigator::instance()) window->hideUsersAndTagsView(true);
    });
}

void UsersAndTagsView::load(const std::shared_ptr<Control>& commentControl,
                            const std::vector<std::string>& userNames, const std::vector<std::string>& tags) {
    if (!list_) return;
    // A control of another type becomes null in the cast; the title row ignores that and copies
    // nothing.
    list_->resetListDataProvider(runtime::ListItem(std::dynamic_pointer_cast<CommentControl>(commentControl)));
    auto& cache = UsersAndTagsCache::instance();
    std::vector<std::shared_ptr<PhotoStream>> shown;
    // One strip per account or tag, even when two spellings of a name lead to the same one.
    auto add = [&](std::shared_ptr<PhotoStream> stream) {
        // Compares the stream objects, not the names: if "Ann" and "ann" give the same object from
        // the cache, the second is dropped. A name the cache returns null for is skipped.
        if (!stream || std::find(shown.begin(), shown.end(), stream) != shown.end()) return;
        shown.push_back(stream);
        list_->addPhotoStream(stream);
    };
    // Accounts go before tags, and this order of calls is the order of the strips.
    for (const auto& userName : userNames) add(cache.getUserByUserName(userName));
    for (const auto& tag : tags) add(cache.getTagByID(tag));
}

void UsersAndTagsView::onShow() {
    if (list_) list_->setVisible(true);
    // The back key presses the back button even while it is hidden: only the visible screen's counts.
    if (backButton_ && backButton_->backButton()) backButton_->backButton()->setEnabled(true);
}

void UsersAndTagsView::onHide() {
    if (list_) list_->setVisible(false);
    if (backButton_ && backButton_->backButton()) backButton_->backButton()->setEnabled(false);
}

void UsersAndTagsView::dispose() {
    subscriptions_.clear();
    Control::dispose();
}

}  // namespace halvane
