#pragma once

#include "model/Comment.h"
#include "model/PhotoImage.h"
#include "model/PhotoMedium.h"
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

// The account that shared another's post into its own stream.
struct PhotoBooster {
    std::string id;
    std::string userName;
    std::string acct;
    std::string profilePictureURL;

    bool operator==(const PhotoBooster&) const = default;
};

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

    // What a post of a Mastodon-compatible service brings besides. The fields above are the
    // post's first medium; its kind, blurhash and alt text are here, the media after it in
    // moreMedia.
    std::string entryID;   // the id its stream pages by (a boost's own); empty: the id
    std::string userAcct;  // "name@host" for an owner of another server; empty: the user name
    bool isGifv = false;   // a short loop without sound: plays muted, over and over
    std::string blurhash;
    std::string altText;
    std::vector<PhotoMedium> moreMedia;
    std::string spoiler;  // the warning its owner wrote
    bool sensitive = false;
    std::optional<PhotoBooster> boostedBy;

    // Not stored: the screens' state of the photo. A hidden photo shows blurred until revealed.
    bool revealed = false;
    int shownMediumIndex = 0;

    // Shows the real photo from now on; announces "shownChanged".
    void reveal();
    // The next medium, after the last the first again; announces "shownChanged".
    void showNextMedium();
    int mediaCount() const { return 1 + static_cast<int>(moreMedia.size()); }
    // The medium at the index (0: the first, from the fields above); the first for an index out of range.
    PhotoMedium medium(int index) const;
    bool isHidden() const { return (sensitive || !spoiler.empty()) && !revealed; }
    // The spoiler, or the generic warning.
    std::string warningText() const;
    // The stream the photo belongs in: the booster's for a boost.
    const std::string& streamOwnerID() const { return boostedBy ? boostedBy->id : userID; }
    const std::string& pagingID() const { return entryID.empty() ? id : entryID; }
    // The owner's name as the session's server writes it.
    const std::string& ownerName() const { return userAcct.empty() ? userUserName : userAcct; }

    static constexpr std::string_view SENSITIVE_WARNING = "Sensitive content";

    // From a service's post: its media (sounds and media of unknown kinds left out), its owner,
    // its text and its changing data.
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

    // The members beyond the v1 record, as both readers of the stored users read them.
    void readBoosterJSON(const nlohmann::json& json);
    void readMoreMediaJSON(const nlohmann::json& json);

    // True when `url` is the address of one of the three still renditions.
    bool doesURLBelongToPhoto(std::string_view url) const;
    void markRefreshNeeded();

    // A photo built from a service's post or a local record; none when it has no id, and none for
    // a post with no picture or video at all.
    static std::shared_ptr<Photo> fromPost(const PostRecord& post);
    static std::shared_ptr<Photo> fromLocalRecord(const nlohmann::json& json);

private:
    void onChangingDataLoaded(const PostRecord& post);
    void onChangingDataFailed(const ServiceError* failure);

    bool loadingChangingData_ = false;
    bool loadingComments_ = false;
};

}  // namespace halvane
