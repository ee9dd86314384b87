#include "lists/PhotosList.h"

#include "controls/ScrollingManager.h"
#include "lists/PhotosListClickEvent.h"
#include "lists/PhotosListItemRenderer.h"
#include "lists/PhotosListNinePhotosItem.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "model/Photo.h"
#include "model/PhotoStream.h"
#include "model/PhotoStreamEvent.h"
#include "model/User.h"
#include "model/UserEvent.h"
#include "runtime/core/Log.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/list/HorizontalLayout.h"

#include <algorithm>

namespace halvane {
namespace {

int indexOfPhoto(const PhotoStream& stream, const std::shared_ptr<Photo>& photo) {
    const auto& photos = stream.getPhotos();
    const auto found = std::find(photos.begin(), photos.end(), photo);
    return found == photos.end() ? -1 : static_cast<int>(found - photos.begin());
}

}  // namespace

PhotosList::PhotosList(bool isLargeList, bool ninePhotosView)
    : ninePhotosView(ninePhotosView), isLargeList_(isLargeList) {
    setLayout(std::make_shared<runtime::HorizontalLayout>());
    setHorizontalScrollPolicy(runtime::ScrollPolicy::On);
    setVerticalScrollPolicy(runtime::ScrollPolicy::Off);
    setSnapScrollPositionsToPixels(true);
    setClipContent(false);
    setMinimumDragDistance(MINIMUM_DRAG_DISTANCE);
    setIsSelectable(false);
    customItemRendererFactory_ = [large = isLargeList_] { return std::make_shared<PhotosListItemRenderer>(large); };
    setItemRendererFactory(customItemRendererFactory_);
    ownSubscriptions_ += addEventListener(SCROLL, [this] { onScroll(); });
    ownSubscriptions_ += addEventListener(SCROLL_START, [this] { onScrollStart(); });
    ownSubscriptions_ += addEventListener(SCROLL_COMPLETE, [this] { onScrollComplete(); });
    ownSubscriptions_ += addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH, [this](runtime::TouchEvent& e) {
        if (!e.touches().empty() && e.touches().front().phase() == runtime::TouchPhase::Ended) {
            scrolling_.release();
        }
    });
}

PhotosList::~PhotosList() = default;

void PhotosList::loadPhotoStream(const std::shared_ptr<PhotoStream>& stream) {
    streamSubscriptions_.clear();
    basicDataSubscriptions_.clear();
    photoStream = stream;
    buildCollection();
    auto user = std::dynamic_pointer_cast<User>(stream);
    if (!user || user->loadedUserBasicData) return;
    // A user without its basic data fetches nothing yet: the row waits with its loading cell and
    // is built again, and asks again, when the data comes or fails.
    std::weak_ptr<User> awaited = user;
    auto rebuild = [this, awaited] {
        auto arrived = awaited.lock();
        if (!arrived || arrived != photoStream) return;
        basicDataSubscriptions_.clear();
        buildCollection();
    };
    basicDataSubscriptions_ += user->addEventListener(UserEvent::BASIC_DATA_LOADED, rebuild);
    basicDataSubscriptions_ += user->addEventListener(UserEvent::BASIC_DATA_LOAD_FAILED, rebuild);
}

void PhotosList::clearList() {
    isLoadingPhotos_ = false;
    addedPageForLoadingImage_ = false;
    streamSubscriptions_.clear();
    // Emptied, not replaced: the renderers go back to the pool at the next validation (and give
    // back their images now), ready for the stream that comes next.
    items_->removeAll();
    validate();
}

void PhotosList::buildCollection() {
    clearList();
    if (!itemRendererFactory() && visible()) setItemRendererFactory(customItemRendererFactory_);
    if (!photoStream) return;
    std::vector<runtime::ListItem> built;
    built.emplace_back(photoStream);
    if (ninePhotosView) {
        const int pages = pageCount();
        for (int page = 0; page < pages; ++page) {
            built.emplace_back(std::make_shared<PhotosListNinePhotosItem>(photoStream, page));
        }
    } else {
        for (const auto& photo : photoStream->getPhotos()) built.emplace_back(photo);
    }
    items_->setItems(std::move(built));
    if (visible()) {
        setDataProvider(items_);
    } else if (getActiveDataProvider() != items_) {
        // Hidden: the collection belongs in the set-aside slot, with the factory.
        if (!itemRendererFactory()) setItemRendererFactory(customItemRendererFactory_);
        setDataProvider(items_);
        onHide();
    }
    listenToStream();
    if (!photoStream->loadedPhotos) fetchMorePhotos();
}

void PhotosList::listenToStream() {
    streamSubscriptions_ += photoStream->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE,
                                                          [this] { onLoadPhotosComplete(); });
    streamSubscriptions_ += photoStream->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_ERROR,
                                                          [this] { onLoadPhotosError(); });
    streamSubscriptions_ += photoStream->addEventListener<PhotoStreamEvent>(
        PhotoStreamEvent::PHOTO_DELETED, [this](PhotoStreamEvent& e) { deletePhoto(e.photo); });
    streamSubscriptions_ += photoStream->addEventListener<PhotoStreamEvent>(
        PhotoStreamEvent::PHOTO_ADDED, [this](PhotoStreamEvent& e) { onPhotoAdded(e.photo); });
}

int PhotosList::pageCount() const {
    const int count = photoStream ? photoStream->getPhotoCount() : 0;
    return (count + PhotosListNinePhotosItemView::PHOTOS_PER_PAGE - 1) / PhotosListNinePhotosItemView::PHOTOS_PER_PAGE;
}

void PhotosList::fetchMorePhotos() {
    if (!photoStream || photoStream->noMorePhotos) return;
    runtime::log::debug("Loading more photos");
    isLoadingPhotos_ = true;
    addLoadingIndication();
    photoStream->fetchMorePhotos();
}

void PhotosList::addLoadingIndication() {
    if (!ninePhotosView) {
        items_->addItem(std::string(LOADING_ITEM));
        return;
    }
    std::shared_ptr<PhotosListNinePhotosItem> page;
    const int count = photoStream->getPhotoCount();
    if (count % PhotosListNinePhotosItemView::PHOTOS_PER_PAGE == 0 || items_->length() == 0) {
        // The last page is full: the loading image needs a page of its own, past the last photo.
        page = std::make_shared<PhotosListNinePhotosItem>(photoStream, std::max(0, items_->length() - 1));
        items_->addItem(page);
        addedPageForLoadingImage_ = true;
    } else {
        page = items_->getItemAt(items_->length() - 1).get<PhotosListNinePhotosItem>();
    }
    if (!page) return;
    page->showLoadingImage = true;
    page->update();
}

void PhotosList::removeLoadingIndication() {
    if (!ninePhotosView) {
        items_->removeItem(std::string(LOADING_ITEM));
        return;
    }
    if (items_->length() == 0) return;
    auto page = items_->getItemAt(items_->length() - 1).get<PhotosListNinePhotosItem>();
    if (!page) return;
    page->showLoadingImage = false;
    if (addedPageForLoadingImage_) items_->removeItemAt(items_->length() - 1);
    addedPageForLoadingImage_ = false;
}

void PhotosList::onLoadPhotosComplete() {
    removeLoadingIndication();
    // The page's photos went in one by one as the stream filed them; the nine view's pages wait
    // for the end of the fetch, which may have filled the loading page.
    if (ninePhotosView) updatePages();
    isLoadingPhotos_ = false;
}

void PhotosList::onPhotoAdded(const std::shared_ptr<Photo>& photo) {
    if (ninePhotosView) {
        if (!isLoadingPhotos_) updatePages();
        return;
    }
    const int at = indexOfPhoto(*photoStream, photo);
    if (at < 0 || items_->getItemIndex(runtime::ListItem(photo)) >= 0) return;
    // After the stream's cell; older photos land before the loading cell at the end.
    items_->addItemAt(photo, std::min(at + 1, items_->length()));
}

void PhotosList::updatePages() {
    const int shown = items_->length() - 1;
    for (int i = 1; i <= shown; ++i) {
        if (auto page = items_->getItemAt(i).get<PhotosListNinePhotosItem>()) page->update();
    }
    for (int page = std::max(0, shown); page < pageCount(); ++page) {
        items_->addItem(std::make_shared<PhotosListNinePhotosItem>(photoStream, page));
    }
}

void PhotosList::onLoadPhotosError() {
    removeLoadingIndication();
    // The page that held the loading image shows it no more.
    if (ninePhotosView && items_->length() > 1) {
        if (auto page = items_->getItemAt(items_->length() - 1).get<PhotosListNinePhotosItem>()) page->update();
    }
    isLoadingPhotos_ = false;
}

void PhotosList::deletePhoto(const std::shared_ptr<Photo>& photo) {
    if (photo) items_->removeItem(runtime::ListItem(photo));
}

void PhotosList::scrollToPhoto(const std::shared_ptr<Photo>& photo) {
    int position = 0;
    if (ninePhotosView) {
        const int i = photoStream ? indexOfPhoto(*photoStream, photo) : -1;
        position = i < 0 ? 0 : i / PhotosListNinePhotosItemView::PHOTOS_PER_PAGE + 1;
    } else {
        position = std::max(0, items_->getItemIndex(runtime::ListItem(photo)));
    }
    willScrollToPosition = static_cast<int>(position * viewWidth());
    // The row's length must be known first, or the jump is cut back to its old end.
    validate();
    setHorizontalScrollPosition(willScrollToPosition);
    validate();
}

std::optional<runtime::Rectangle> PhotosList::getPhotoBounds(const std::shared_ptr<Photo>& photo) const {
    const int i = photoStream ? indexOfPhoto(*photoStream, photo) : -1;
    if (i < 0) return std::nullopt;
    return PhotosListNinePhotosItemView::getBoundsOfIndex(i % PhotosListNinePhotosItemView::PHOTOS_PER_PAGE);
}

void PhotosList::onItemClick(std::shared_ptr<Photo> photo, std::shared_ptr<runtime::DisplayObject> clickedObject) {
    PhotosListClickEvent event(PhotosListClickEvent::CLICK, photoStream, std::move(photo), std::move(clickedObject));
    dispatchEvent(event);
}

void PhotosList::onScroll() {
    if (isLoadingPhotos_ || !photoStream || !photoStream->wasLoaded) return;
    const double offset = horizontalScrollPosition();
    // At the very end of a row wider than the list (a throw may carry it past the end first).
    if (offset > 0 && offset >= maxHorizontalScrollPosition()) fetchMorePhotos();
}

void PhotosList::onScrollStart() {
    if (ScrollingManager::isScrolling()) {
        stopScrolling();
        return;
    }
    scrolling_ = ScrollingManager::hold(ScrollingManager::List::Small);
}

void PhotosList::onScrollComplete() {
    // A list stopped at its start because another one scrolls leaves that one's flag alone.
    scrolling_.release();
}

void PhotosList::dispose() {
    if (isDisposed()) return;
    streamSubscriptions_.clear();
    basicDataSubscriptions_.clear();
    scrolling_.release();
    photoStream.reset();
    ListBase::dispose();
}

}  // namespace halvane
