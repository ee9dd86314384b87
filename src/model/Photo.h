#pragma once

#include "model/Comment.h"
#include "model/PhotoImage.h"
#include "model/UsersAndTags.h"
#include "runtime/events/EventDispatcher.h"
#include "service/LikeablePhoto.h"
#include "service/ServiceError.h"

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

    // From a service's post: its first medium, its owner, its text and its changing data.
    void load(const PostRecord& post);
    // The counts, the like and the latest comments of a service's post.
    void loadChangingData(const PostRecord& post);
    // Makes sure the changing data is current and announces it: "detailsLoaded" at once when it
    // is, otherwise after one media-details request (calls made meanwhile wait for the same one).
    void loadChangingData();
    bool isLoadingChangingData() const { return loadingChangingData_; }
    // A photo of a list answer holds only its latest comments. Asks for all of them where it holds
    // fewer than its count: "commentsLoaded" when they are in, "commentsLoadFailed" otherwise.
    void loadAllComments();
    bool holdsAllComments() const { return int(comments.size()) >= commentCount; }
    bool isLoadingComments() const { return loadingComments_; }

    // The local record, keyed by field name.
    void fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;
    // The same record written straight as JSON text (saving hundreds of users at once).
    void appendJSONText(std::string& out) const;

    const std::string& mediaID() const override { return id; }
    void likeConfirmed(bool like) override;
    void likeConfirmed(bool like, int count) override;

    // True when `url` is the address of one of the three still renditions.
    bool doesURLBelongToPhoto(std::string_view url) const;
    void markRefreshNeeded();

    // A photo built from a service's post or a local record; none when it has no id.
    static std::shared_ptr<Photo> fromPost(const PostRecord& post);
    static std::shared_ptr<Photo> fromLocalRecord(const nlohmann::json& json);

private:
    void onChangingDataLoaded(const PostRecord& post);
    void onChangingDataFailed(const ServiceError* failure);

    bool loadingChangingData_ = false;
    bool loadingComments_ = false;
};

}  // namespace halvane
