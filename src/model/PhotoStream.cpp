#include "model/PhotoStream.h"

#include "model/Photo.h"
#include "model/PhotoStreamEvent.h"
#include "service/IdOrder.h"
#include "service/SafeJson.h"

#include <algorithm>

namespace halvane {
bool isNewerMediaID(std::string_view a, std::string_view b) {
    if (PhotoBackend::hasInstance()) return PhotoBackend::instance().isNewer(a, b);
    return idorder::newerByLeadingDigits(a, b);
}

PhotoStream::~PhotoStream() = default;

void PhotoStream::fromJSON(const nlohmann::json& json) {
    std::vector<std::shared_ptr<Photo>> stored;
    const nlohmann::json& records = safejson::array(json, "photos");
    stored.reserve(records.size());
    for (const nlohmann::json& record : records)
        if (auto photo = Photo::fromLocalRecord(record)) stored.push_back(std::move(photo));
    restorePhotos(safejson::boolean(json, "wasLoaded"), std::move(stored));
}

// Photos that arrived before the record was restored stay in front. The stored ones are appended
// without sorting, so they must already be newest first and older than those held.
void PhotoStream::restorePhotos(bool storedWasLoaded, std::vector<std::shared_ptr<Photo>> storedPhotos) {
    wasLoaded = storedWasLoaded;
    if (photos.empty())
        photos = std::move(storedPhotos);
    else
        photos.insert(photos.end(), std::make_move_iterator(storedPhotos.begin()),
                      std::make_move_iterator(storedPhotos.end()));
    newestLocalPhotoCreatedTime = photos.empty() ? 0 : photos.front()->createdTime;
    loadedPhotos = true;
}

nlohmann::json PhotoStream::toJSON() const {
    nlohmann::json records = nlohmann::json::array();
    // The newest photos are at the front, so with 35 held the first 20 are saved and the older 15
    // have to be fetched again after a restore.
    const std::size_t count = std::min(photos.size(), static_cast<std::size_t>(JSON_MAX_PHOTOS_COUNT));
    for (std::size_t i = 0; i < count; ++i) records.push_back(photos[i]->toJSON());
    return {{"wasLoaded", wasLoaded}, {"photos", std::move(records)}};
}

bool PhotoStream::addPhoto(std::shared_ptr<Photo> photo) {
    if (!photo) return false;
    // Checked before anything is changed, so a photo that is already held is neither marked new
    // nor announced again.
    if (std::any_of(photos.begin(), photos.end(), [&](const auto& held) { return held->id == photo->id; })) return false;
    // Stops at the first held photo that is not later, so a photo goes in front of others of the
    // same time. With times 300, 200, 100 held, a new 200 lands at index 1. fetchMorePhotos
    // depends on this reversal among equal times.
    auto at = std::find_if(photos.begin(), photos.end(),
                           [&](const auto& held) { return !(held->createdTime > photo->createdTime); });
    if (photo->createdTime > newestLocalPhotoCreatedTime) photo->isNew = true;
    photos.insert(at, photo);
    // weak_from_this().lock() gives a null stream where shared_from_this() would throw if no
    // shared_ptr owns the stream.
    if (hasEventListener(PhotoStreamEvent::PHOTO_ADDED)) {
        PhotoStreamEvent event(PhotoStreamEvent::PHOTO_ADDED, weak_from_this().lock(), std::move(photo));
        dispatchEvent(event);
    }
    return true;
}

void PhotoStream::deletePhotoWithURL(std::string_view photoURL) {
    const auto found =
        std::find_if(photos.begin(), photos.end(), [&](const auto& photo) { return photo->doesURLBelongToPhoto(photoURL); });
    if (found == photos.end()) return;
    // This copy keeps the photo alive after the erase, so that the event can still carry it.
    std::shared_ptr<Photo> removed = *found;
    photos.erase(found);
    PhotoStreamEvent event(PhotoStreamEvent::PHOTO_DELETED, weak_from_this().lock(), std::move(removed));
    dispatchEvent(event);
}

void PhotoStream::loadPhotos() { requestPage(std::nullopt); }

void PhotoStream::fetchMorePhotos() {
    if (fetchingMorePhotos) return;
    if (photos.empty()) {
        requestPage(std::nullopt);
        return;
    }
    // The oldest photo held is the last, except among photos of one time: those are filed newest-filed
    // first, so the page order is reversed there and the oldest is the one with the smallest id.
    const Photo* oldest = photos.back().get();
    for (auto at = photos.rbegin(); at != photos.rend() && (*at)->createdTime == oldest->createdTime; ++at)
        if (isNewerMediaID(oldest->pagingID(), (*at)->pagingID())) oldest = at->get();
    requestPage(oldest->pagingID());
}

void PhotoStream::requestPage(std::optional<std::string> belowID) {
    if (!loadPhotosFunction) return;
    std::optional<Cursor> cursor;
    if (belowID) cursor = PhotoBackend::instance().cursorBelow(*belowID);
    fetchingMorePhotos = true;
    std::weak_ptr<PhotoStream> weak = weak_from_this();
    // A broken answer (no list at all) fails: it must not end the paging as an empty page would.
    loadPhotosFunction(
        id, std::move(cursor),
        [weak](const Page<PostRecord>& page) {
            if (auto self = weak.lock()) self->onPageLoaded(page);
        },
        [weak](const ServiceError& failure) {
            if (auto self = weak.lock()) self->onPageFailed(&failure);
        });
}

void PhotoStream::onPageLoaded(const Page<PostRecord>& page) {
    const std::size_t countBefore = photos.size();
    loadPhotosFromPosts(page.items);
    if (photos.size() == countBefore) noMorePhotos = true;
    fetchingMorePhotos = false;
    PhotoStreamEvent event(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, shared_from_this());
    dispatchEvent(event);
}

void PhotoStream::onPageFailed(const ServiceError* failure) {
    fetchingMorePhotos = false;
    PhotoStreamEvent event(PhotoStreamEvent::LOAD_PHOTOS_ERROR, shared_from_this(), nullptr, failure);
    dispatchEvent(event);
}

void PhotoStream::loadPhotosFromPosts(const std::vector<PostRecord>& posts) {
    wasLoaded = true;
    loadedPhotos = true;
    if (!posts.empty()) {
        const std::string& firstID = posts.front().id;
        const bool held = !firstID.empty() && std::any_of(photos.begin(), photos.end(),
                                                          [&](const auto& photo) { return photo->id == firstID; });
        if (held) return;
    }
    for (const PostRecord& post : posts)
        if (auto photo = Photo::fromPost(post)) addPhoto(std::move(photo));
}

void PhotoStream::sortPhotosChronologically() {
    std::stable_sort(photos.begin(), photos.end(),
                     [](const auto& a, const auto& b) { return isNewerMediaID(a->pagingID(), b->pagingID()); });
}

void PhotoStream::markRefreshNeeded() {
    for (const auto& photo : photos) photo->markRefreshNeeded();
    if (!photos.empty())
        newestLocalPhotoCreatedTime = photos.front()->createdTime;
    else if (loadedPhotos)
        newestLocalPhotoCreatedTime = 0;
}

}  // namespace halvane
