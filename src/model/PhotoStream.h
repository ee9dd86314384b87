#pragma once

#include "runtime/events/EventDispatcher.h"
#include "service/PhotoBackend.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

class Photo;

// An ordered collection of photos, newest first, that loads itself from the service page by page.
// Dispatches PhotoStreamEvent. Streams are shared (several lists and the cache hold the same one)
// and must be owned by a std::shared_ptr: an answer that arrives after the last owner let go is
// dropped.
class PhotoStream : public runtime::EventDispatcher, public std::enable_shared_from_this<PhotoStream> {
public:
    // One page request: the stream id, where the page starts (none: the newest) and the two handlers.
    using LoadPhotosFunction = std::function<void(const std::string& id, std::optional<Cursor> cursor,
                                                  Reply<Page<PostRecord>> onPage, Fail onError)>;

    static constexpr int JSON_MAX_PHOTOS_COUNT = 20;

    PhotoStream() = default;
    ~PhotoStream() override;

    std::string id;
    bool loadedPhotos = false;
    // Photos created after this are marked new; the largest real marks nothing.
    double newestLocalPhotoCreatedTime = std::numeric_limits<double>::max();
    bool wasLoaded = false;
    bool noMorePhotos = false;

    virtual void fromJSON(const nlohmann::json& json);
    virtual nlohmann::json toJSON() const;
    // What fromJSON does once the record is read: appends the stored photos (newest first) and
    // takes the newest as the new-photo baseline (0 when none was stored).
    void restorePhotos(bool storedWasLoaded, std::vector<std::shared_ptr<Photo>> storedPhotos);

    // Files one photo by creation time, unless a photo of its id is held already (whatever its time:
    // posts of one second come back from the feed). True when filed; each photo filed is announced
    // with "photoAdded".
    bool addPhoto(std::shared_ptr<Photo> photo);
    void deletePhotoWithURL(std::string_view photoURL);
    // The first page, whatever is in flight.
    void loadPhotos();
    // The page older than the last photo held; nothing while a page request is in flight.
    virtual void fetchMorePhotos();
    // Files the posts of a page; a page whose first post is held already brings nothing new.
    void loadPhotosFromPosts(const std::vector<PostRecord>& posts);
    // Newest id first, in the service's order of ids.
    void sortPhotosChronologically();

    int getPhotoCount() const { return static_cast<int>(photos.size()); }
    const std::vector<std::shared_ptr<Photo>>& getPhotos() const { return photos; }
    std::shared_ptr<Photo> getMostRecentPhoto() const { return photos.empty() ? nullptr : photos.front(); }
    bool isFetchingMorePhotos() const { return fetchingMorePhotos; }

    // Also moves the new-photo baseline to the newest photo; a stream known to be empty (restored or
    // received so) takes 0, so that its first photos are new.
    virtual void markRefreshNeeded();

protected:
    // The page below the post `belowID`; the newest without one.
    void requestPage(std::optional<std::string> belowID);

    std::vector<std::shared_ptr<Photo>> photos;
    bool fetchingMorePhotos = false;
    LoadPhotosFunction loadPhotosFunction;

private:
    void onPageLoaded(const Page<PostRecord>& page);
    void onPageFailed(const ServiceError* failure);
};

// Orders post ids newest first: true when `a` is the newer. The back end's order; without one, the
// order of ids that begin with a growing decimal number ("10_1" after "9_1").
bool isNewerMediaID(std::string_view a, std::string_view b);

}  // namespace halvane
