/*
 * Runs a vertical list whose collection is a title row, the strips and a spacer row; the index
 * arithmetic rests on that frame, which init sets up and resetListDataProvider restores. Rows are
 * changed through the active collection, so strips can be added or removed while the list is
 * hidden. Renderer events keep track of the strips on screen, whose sideways offsets are restored
 * when they appear and saved before the list hides. A scroll of this list holds the
 * ScrollingManager from its start to its completion.
 */
#include "lists/PhotoStreamsList.h"

#include "app/Constants.h"
#include "controls/ScrollingManager.h"
#include "lists/PhotoStreamsListItemRenderer.h"
#include "lists/PhotoStreamsListPhotoStreamItem.h"
#include "model/User.h"
#include "runtime/display/Stage.h"
#include "runtime/list/RendererEvent.h"

#include <algorithm>

namespace halvane {

PhotoStreamsList::PhotoStreamsList() {
    // Registered in the constructor, ahead of init, so that no renderer is added without being
    // tracked.
    ownSubscriptions_ += addEventListener(RENDERER_ADD, [this](runtime::Event& e) { onRendererAdd(e); });
    ownSubscriptions_ += addEventListener(RENDERER_REMOVE, [this](runtime::Event& e) { onRendererRemove(e); });
}

PhotoStreamsList::~PhotoStreamsList() = default;

void PhotoStreamsList::init(TitleItemViewFactory titleItemViewClass, PhotoStreamItemViewFactory photoStreamItemViewClass) {
    if (!photoStreamItemViewClass) {
        photoStreamItemViewClass = [] { return std::make_shared<PhotoStreamsListPhotoStreamItemView>(); };
    }
    titleItemView_ = titleItemViewClass ? titleItemViewClass() : nullptr;
    // The one title view is shared by each renderer the factory makes, whereas strip views come
    // from a factory the renderer can call for itself. That is why the list keeps the title view
    // and disposes of it.
    customItemRendererFactory_ = [title = titleItemView_, strip = std::move(photoStreamItemViewClass)] {
        return std::make_shared<PhotoStreamsListItemRenderer>(title, strip);
    };
    layout_ = std::make_shared<PhotoStreamsListVerticalLayout>();
    layout_->setHasVariableItemDimensions(true);
    layout_->setGap(Constants::DISTANCE_BETWEEN_STRIPS);
    setLayout(layout_);
    setHorizontalScrollPolicy(runtime::ScrollPolicy::Off);
    setVerticalScrollPolicy(runtime::ScrollPolicy::On);
    setSnapScrollPositionsToPixels(true);
    // The tilted strips reach outside their rows.
    setClipContent(false);
    setIsSelectable(true);
    if (runtime::Stage* onStage = stage()) setSize(onStage->stageWidth(), onStage->stageHeight());
    resetListDataProvider();
    ownSubscriptions_ += addEventListener(SCROLL_START, [this] { onScrollStart(); });
    ownSubscriptions_ += addEventListener(SCROLL_COMPLETE, [this] { onScrollComplete(); });
}

void PhotoStreamsList::resetListDataProvider(runtime::ListItem title) {
    resetActiveDataProvider();
    setActiveTypicalItem({});
    // Laying out the empty collection lets the old rows go before the factory and the new frame
    // are set. With the typical item cleared too, the next strip added becomes the new one.
    validate();
    // Hidden, the factory waits in the set-aside slot and comes back with the collection.
    if (dataProvider()) setItemRendererFactory(customItemRendererFactory_);
    titleItem = std::move(title);
    auto items = getActiveDataProvider();
    items->setItems({titleItem, std::string(SPACER_ITEM)});
}

void PhotoStreamsList::addPhotoStreamAt(const std::shared_ptr<PhotoStream>& photoStream, int index) {
    auto items = getActiveDataProvider();
    if (!items || !photoStream) return;
    auto item = std::make_shared<PhotoStreamsListPhotoStreamItem>();
    item->photoStream = photoStream;
    // Here index is a position in the collection, with the title at 0. For title, A, B and spacer,
    // -1 gives 3, just ahead of the spacer, and 1 gives the place ahead of A.
    const int at = index > -1 ? std::min(index, items->length()) : std::max(0, items->length() - 1);
    items->addItemAt(runtime::ListItem(item), at);
    // Rows not measured yet take the first strip's size.
    if (getActiveTypicalItem().empty()) setActiveTypicalItem(runtime::ListItem(item));
}

void PhotoStreamsList::removePhotoStreamAt(int index) {
    auto items = getActiveDataProvider();
    // Strips only: never the title or the spacer row.
    if (!items || index < 0 || index + 1 >= items->length() - 1) return;
    // Here index counts strips, so strip 0 is at position 1. With two strips, index 1 removes
    // position 2, while index 2 would mean the spacer at 3 and has already been turned away.
    items->removeItemAt(index + 1);
}

void PhotoStreamsList::addUserChronologically(const std::shared_ptr<User>& user) {
    auto items = getActiveDataProvider();
    if (!items || !user) return;
    const auto strip = [&](int position) { return items->getItemAt(position).get<PhotoStreamsListPhotoStreamItem>(); };
    // A listed user is found wherever it is, not only above its place in the order.
    for (int position = 1; position < items->length() - 1; ++position) {
        auto item = strip(position);
        // Compared by id and not by pointer, so a freshly loaded User object for a listed user is
        // not added again.
        if (item && item->photoStream && item->photoStream->id == user->id) return;
    }
    for (int position = 1; position < items->length() - 1; ++position) {
        auto item = strip(position);
        auto listed = item ? std::dynamic_pointer_cast<User>(item->photoStream) : nullptr;
        // Goes ahead of the first listed user it sorts before. A tie is not less than zero, so an
        // equal user lands behind those already there; strips whose stream is not a User are
        // passed over.
        if (listed && User::compareUsersChronologically(*user, *listed) < 0) {
            addPhotoStreamAt(user, position);
            return;
        }
    }
    addPhotoStream(user);
}

void PhotoStreamsList::loadUsers(const std::vector<std::shared_ptr<User>>& users) {
    // Read before the reset, because a list cut down to title and spacer has no room to keep the
    // old position.
    const double position = verticalScrollPosition();
    resetListDataProvider();
    for (const auto& user : users) addPhotoStream(user);
    validate();
    setVerticalScrollPosition(position);
}

void PhotoStreamsList::appendStrip(const std::shared_ptr<User>& user) { addPhotoStream(user); }

std::vector<std::shared_ptr<PhotoStream>> PhotoStreamsList::photoStreams() const {
    std::vector<std::shared_ptr<PhotoStream>> streams;
    if (auto items = getActiveDataProvider()) {
        for (const auto& item : items->items()) {
            // The title and spacer rows hold other kinds of item, give null here and are left out.
            if (auto strip = item.get<PhotoStreamsListPhotoStreamItem>()) streams.push_back(strip->photoStream);
        }
    }
    return streams;
}

int PhotoStreamsList::stripCount() const {
    auto items = getActiveDataProvider();
    // Title and spacer are not strips. Right after resetActiveDataProvider the collection is
    // empty, and the lower bound turns -2 into 0.
    return items ? std::max(0, items->length() - 2) : 0;
}

void PhotoStreamsList::onHide() {
    // Before the renderers go: the strips on screen keep their sideways offsets in their items.
    for (auto* renderer : activeItemRenderers_) renderer->saveScrollPosition();
    ListBase::onHide();
}

void PhotoStreamsList::onRendererAdd(runtime::Event& event) {
    auto* added = dynamic_cast<runtime::RendererEvent*>(&event);
    auto* renderer = added ? dynamic_cast<PhotoStreamsListItemRenderer*>(&added->renderer()) : nullptr;
    if (!renderer) return;
    activeItemRenderers_.push_back(renderer);
    renderer->restoreScrollPosition();
}

void PhotoStreamsList::onRendererRemove(runtime::Event& event) {
    auto* removed = dynamic_cast<runtime::RendererEvent*>(&event);
    if (!removed) return;
    // Matches by address alone, whatever the renderer's type. The pointers do not own their
    // renderers, so one left behind would be called by onHide after its renderer is gone.
    std::erase_if(activeItemRenderers_, [&](auto* r) { return r == &removed->renderer(); });
}

void PhotoStreamsList::onScrollStart() {
    // Only one scroll runs at a time: if another is already held, this one is stopped and takes no
    // hold.
    if (ScrollingManager::isScrolling()) {
        stopScrolling();
        return;
    }
    scrolling_ = ScrollingManager::hold(ScrollingManager::List::Main);
}

void PhotoStreamsList::onScrollComplete() { scrolling_.release(); }

void PhotoStreamsList::dispose() {
    if (isDisposed()) return;
    // A list disposed in mid-scroll may get no SCROLL_COMPLETE, and a hold left over would make
    // onScrollStart refuse later scrolls.
    scrolling_.release();
    ListBase::dispose();
    activeItemRenderers_.clear();
    if (titleItemView_) {
        // Detached from whichever renderer shows it, then disposed here by the list that made it.
        // The isDisposed check above keeps a second call from doing this again.
        titleItemView_->removeFromParent();
        titleItemView_->dispose();
    }
}

}  // namespace halvane
