#pragma once

#include "model/Comment.h"
#include "model/PhotoImage.h"
#include "model/UsersAndTags.h"
#include "runtime/events/EventDispatcher.h"
#include "service/LikeablePhoto.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

// One post of the service (a still photo or a video) with its owner's basic data, its renditions,
// its caption and the data that changes over time. Dispatches PhotoEvent.
class Photo : public runtime::EventDispatcher, public LikeablePhoto, public std::enable_shared_from_this<Photo> {
public:
    std::string id;
    bool isVideo = false;
    std::string userID;
    std::string userUserName;
    std::string userProfilePictureURL;
    double createdTime = std::numeric_limits<double>::quiet_NaN();  // milliseconds since 1970 UTC
    std::string caption;
    std::string link;
    std::optional<PhotoImage> thumbnail;
    std::optional<PhotoImage> lowResolution;
    std::optional<PhotoImage> standardResolution;
    std::optional<PhotoImage> videoStandardResolution;
    int likeCount = 0;
    int commentCount = 0;
    bool doesUserLike = false;
    bool loadedChangingData = false;
    bool refreshChangingData = false;
    // Shared so that a comments view keeps what it shows while the photo reloads its comments.
    std::vector<std::shared_ptr<Comment>> comments;
    bool isNew = false;
    UsersAndTags usersAndTags;

    // From a service media object. A missing or mistyped member reads as empty or zero.
    void loadInstagramJSON(const nlohmann::json& photoData);
    void loadChangingDataFromInstagramJSON(const nlohmann::json& photoData);
    // Makes sure the changing data is current and announces it: "detailsLoaded" at once when it
    // is, otherwise after one media-details request (calls made meanwhile wait for the same one).
    void loadChangingData();
    bool isLoadingChangingData() const { return loadingChangingData_; }

    // The local record, keyed by field name.
    void fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;
    // The same record written straight as JSON text (saving hundreds of users at once).
    void appendJSONText(std::string& out) const;

    const std::string& mediaID() const override { return id; }
    void likeConfirmed(bool like) override;

    // True when `url` is the address of one of the three still renditions.
    bool doesURLBelongToPhoto(std::string_view url) const;
    void markRefreshNeeded();

    // A photo built from a service media object or a local record; none when it has no id.
    static std::shared_ptr<Photo> fromInstagramObject(const nlohmann::json& photoData);
    static std::shared_ptr<Photo> fromLocalRecord(const nlohmann::json& json);

private:
    void onChangingDataLoaded(const nlohmann::json& answer);
    void onChangingDataFailed(runtime::Event* failure);

    bool loadingChangingData_ = false;
};

}  // namespace halvane
