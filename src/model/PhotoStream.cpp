/*
 * Keeps a list of photos newest first, fills it from a stored record or from service pages, and
 * announces what changes. Each photo of a page goes through addPhoto, which rejects held ids,
 * finds the place by creation time and marks the photo new if it is later than the baseline.
 * requestPage sends both first and older pages through loadPhotosFunction, and its answers end in
 * onPageLoaded or onPageFailed. The id of the oldest photo held serves as the paging position, so
 * the order of the list matters to paging too.
 */
#include "model/PhotoStream.h"

#include "model/Photo.h"
#include "model/PhotoStreamEvent.h"
#include "model/SafeJson.h"

#include <algorithm>

namespace halvane {
namespace {

std::size_t leadingDigits(std::string_view id) {
    std::size_t count = 0;
    while (count < id.size() && id[count] >= '0' && id[count] <= '9') ++count;
    return count;
}

}  // namespace

// With no leading zeros, more digits mean a larger number, and at equal length text order equals
// number order. "10_1" beats "9_1" by 2 digits to 1, though as text it would lose. Equal ids give
// false, as sorting requires.
bool isNewerMediaID(std::string_view a, std::string_view b) {
    const std::size_t digitsA = leadingDigits(a), digitsB = leadingDigits(b);
    if (digitsA != digitsB) return digitsA > digitsB;
    return a > b;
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
    // Walks back over the photos that share the last one's time. If a page brought 9_1 and then
    // 8_1 with one time, they are held as 8_1, 9_1; the last is 9_1, but 8_1 is the one to
    // continue from.
    for (auto at = photos.rbegin(); at != photos.rend() && (*at)->createdTime == oldest->createdTime; ++at)
        if (isNewerMediaID(oldest->id, (*at)->id)) oldest = at->get();
    requestPage(oldest->id);
}

void PhotoStream::requestPage(std::optional<std::string> maxMediaID) {
    // Without a load function nothing happens: no event is sent and the stream does not count as
    // fetching.
    if (!loadPhotosFunction) return;
    // Raised before the call so that a handler running inside it can lower it again.
    fetchingMorePhotos = true;
    std::weak_ptr<PhotoStream> weak = weak_from_this();
    loadPhotosFunction(
        id,
        [weak](InstagramURLLoader& loader) {
            if (auto self = weak.lock()) self->onPageLoaded(loader.data);
        },
        [weak](InstagramURLLoader&, runtime::Event& failure) {
            if (auto self = weak.lock()) self->onPageFailed(&failure);
        },
        std::move(maxMediaID));
}

void PhotoStream::onPageLoaded(const nlohmann::json& answer) {
    const nlohmann::json* page = safejson::member(answer, "data");
    // No list at all is a broken answer, not an empty page: it must not end the paging.
    if (!page || !page->is_array()) {
        onPageFailed(nullptr);
        return;
    }
    const std::size_t countBefore = photos.size();
    loadPhotosFromInstagramJSON(*page);
    if (photos.size() == countBefore) noMorePhotos = true;
    // Lowered before the dispatch; otherwise a listener that asks for the next page from its
    // handler would be turned away by fetchMorePhotos.
    fetchingMorePhotos = false;
    PhotoStreamEvent event(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, shared_from_this());
    dispatchEvent(event);
}

void PhotoStream::onPageFailed(runtime::Event* failure) {
    // The photos held are untouched, so a retry of fetchMorePhotos computes the same position and
    // asks for the same page.
    fetchingMorePhotos = false;
    PhotoStreamEvent event(PhotoStreamEvent::LOAD_PHOTOS_ERROR, shared_from_this(), nullptr, failure);
    dispatchEvent(event);
}

void PhotoStream::loadPhotosFromInstagramJSON(const nlohmann::json& json) {
    // Set even when the list is empty, so that markRefreshNeeded can tell a stream known to be
    // empty from one that was never filled.
    wasLoaded = true;
    loadedPhotos = true;
    if (!json.is_array()) return;
    if (!json.empty()) {
        const std::string firstID = safejson::text(json.front(), "id");
        const bool held = !firstID.empty() && std::any_of(photos.begin(), photos.end(),
                                                          [&](const auto& photo) { return photo->id == firstID; });
        // If the first photo of the page is held, the whole page is skipped without building any
        // Photo.
        if (held) return;
    }
    for (const nlohmann::json& photoData : json)
        if (auto photo = Photo::fromInstagramObject(photoData)) addPhoto(std::move(photo));
}

void PhotoStream::sortPhotosChronologically() {
    // This orders by id, whereas addPhoto searches by creation time. Photos with equal ids keep
    // their relative order, and no event is sent.
    std::stable_sort(photos.begin(), photos.end(),
                     [](const auto& a, const auto& b) { return isNewerMediaID(a->id, b->id); });
}

void PhotoStream::markRefreshNeeded() {
    for (const auto& photo : photos) photo->markRefreshNeeded();
    if (!photos.empty())
        newestLocalPhotoCreatedTime = photos.front()->createdTime;
    else if (loadedPhotos)
        newestLocalPhotoCreatedTime = 0;
}

}  // namespace halvane
