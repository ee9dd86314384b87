#include "model/Photo.h"

#include "model/PhotoEvent.h"
#include "service/SafeJson.h"
#include "service/PhotoBackend.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvane {

void Photo::load(const PostRecord& post) {
    id = post.id;
    // The first medium that has a picture: a sound or an unknown file shows nothing.
    const auto shown = std::find_if(post.media.begin(), post.media.end(), [](const MediaItem& item) {
        return item.kind != MediaItem::Kind::Audio && item.kind != MediaItem::Kind::Unknown;
    });
    const MediaItem* medium = shown == post.media.end() ? nullptr : &*shown;
    isVideo = medium && medium->kind == MediaItem::Kind::Video;
    userID = post.author.id;
    userUserName = post.author.userName;
    userProfilePictureURL = post.author.avatarURL;
    createdTime = post.createdMs;
    caption = post.text;
    link = post.link;
    usersAndTags.load(caption);

    loadChangingData(post);

    thumbnail = medium ? PhotoImage::fromMediaFile(medium->thumbnail) : std::nullopt;
    lowResolution = medium ? PhotoImage::fromMediaFile(medium->preview) : std::nullopt;
    standardResolution = medium ? PhotoImage::fromMediaFile(medium->full) : std::nullopt;
    videoStandardResolution.reset();
    if (isVideo) videoStandardResolution = PhotoImage::fromMediaFile(medium->playable);
}

void Photo::loadChangingData(const PostRecord& post) {
    likeCount = post.likes;
    commentCount = post.replies;
    doesUserLike = post.likedByMe.value_or(false);
    comments.clear();
    for (const PostRecord& reply : post.latestReplies) {
        auto comment = std::make_shared<Comment>();
        comment->load(reply);
        comments.push_back(std::move(comment));
    }
    loadedChangingData = true;
}

void Photo::loadChangingData() {
    if (loadedChangingData && !refreshChangingData) {
        PhotoEvent event(PhotoEvent::DETAILS_LOADED);
        dispatchEvent(event);
        return;
    }
    if (loadingChangingData_) return;
    loadingChangingData_ = true;
    std::weak_ptr<Photo> weak = weak_from_this();
    // An answer without a post is no news: the failure keeps what we have and lets the next call retry.
    PhotoBackend::instance().post(
        id,
        [weak](const PostRecord& post) {
            if (auto self = weak.lock()) self->onChangingDataLoaded(post);
        },
        [weak](const ServiceError& failure) {
            if (auto self = weak.lock()) self->onChangingDataFailed(&failure);
        });
}

void Photo::onChangingDataLoaded(const PostRecord& post) {
    loadChangingData(post);
    loadingChangingData_ = false;
    loadedChangingData = true;
    refreshChangingData = false;
    PhotoEvent event(PhotoEvent::DETAILS_LOADED);
    dispatchEvent(event);
}

void Photo::loadAllComments() {
    if (holdsAllComments() || loadingComments_) return;
    loadingComments_ = true;
    std::weak_ptr<Photo> weak = weak_from_this();
    PhotoBackend::instance().comments(
        id,
        [weak](const std::vector<PostRecord>& replies) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingComments_ = false;
            // A new list: a comments view keeps the comments it shows until it takes these.
            std::vector<std::shared_ptr<Comment>> loaded;
            for (const PostRecord& reply : replies) {
                auto comment = std::make_shared<Comment>();
                comment->load(reply);
                loaded.push_back(std::move(comment));
            }
            self->comments = std::move(loaded);
            PhotoEvent event(PhotoEvent::COMMENTS_LOADED, self);
            self->dispatchEvent(event);
        },
        [weak](const ServiceError& failure) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingComments_ = false;
            PhotoEvent event(PhotoEvent::COMMENTS_LOAD_FAILED, self, &failure);
            self->dispatchEvent(event);
        });
}

void Photo::onChangingDataFailed(const ServiceError* failure) {
    loadingChangingData_ = false;
    PhotoEvent event(PhotoEvent::DETAILS_LOAD_FAILED, nullptr, failure);
    dispatchEvent(event);
}

void Photo::fromJSON(const nlohmann::json& json) {
    id = safejson::text(json, "id");
    isVideo = safejson::boolean(json, "isVideo");
    userID = safejson::text(json, "userID");
    userUserName = safejson::text(json, "userUserName");
    userProfilePictureURL = safejson::text(json, "userProfilePictureURL");
    createdTime = safejson::number(json, "createdTime");
    caption = safejson::text(json, "caption");
    link = safejson::text(json, "link");
    likeCount = safejson::integer(json, "likeCount");
    commentCount = safejson::integer(json, "commentCount");
    usersAndTags.load(caption);
    thumbnail = PhotoImage::fromLocalJSON(safejson::object(json, "thumbnail"));
    lowResolution = PhotoImage::fromLocalJSON(safejson::object(json, "lowResolution"));
    standardResolution = PhotoImage::fromLocalJSON(safejson::object(json, "standardResolution"));
    videoStandardResolution.reset();
    if (isVideo) videoStandardResolution = PhotoImage::fromLocalJSON(safejson::object(json, "videoStandardResolution"));
}

nlohmann::json Photo::toJSON() const {
    const auto image = [](const std::optional<PhotoImage>& rendition) {
        return rendition ? rendition->toJSON() : nlohmann::json(nullptr);
    };
    nlohmann::json json = {{"id", id},
                           {"isVideo", isVideo},
                           {"userID", userID},
                           {"userUserName", userUserName},
                           {"userProfilePictureURL", userProfilePictureURL},
                           {"createdTime", createdTime},
                           {"caption", caption},
                           {"link", link},
                           {"likeCount", likeCount},
                           {"commentCount", commentCount},
                           {"thumbnail", image(thumbnail)},
                           {"lowResolution", image(lowResolution)},
                           {"standardResolution", image(standardResolution)}};
    if (isVideo) json["videoStandardResolution"] = image(videoStandardResolution);
    return json;
}

namespace {

void appendKey(std::string& out, std::string_view key) {
    out += '"';
    out += key;  // our own keys need no escaping
    out += "\":";
}

void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendImage(std::string& out, std::string_view key, const std::optional<PhotoImage>& image) {
    out += ',';
    appendKey(out, key);
    if (!image) {
        out += "null";
        return;
    }
    out += "{\"url\":";
    safejson::appendQuoted(out, image->url);
    out += ",\"width\":";
    out += std::to_string(image->width);
    out += ",\"height\":";
    out += std::to_string(image->height);
    out += '}';
}

}  // namespace

void Photo::appendJSONText(std::string& out) const {
    const auto text = [&out](std::string_view key, std::string_view value) {
        appendKey(out, key);
        safejson::appendQuoted(out, value);
        out += ',';
    };
    out += '{';
    text("id", id);
    appendKey(out, "isVideo");
    out += isVideo ? "true," : "false,";
    text("userID", userID);
    text("userUserName", userUserName);
    text("userProfilePictureURL", userProfilePictureURL);
    appendKey(out, "createdTime");
    appendNumber(out, createdTime);
    out += ',';
    text("caption", caption);
    text("link", link);
    appendKey(out, "likeCount");
    out += std::to_string(likeCount);
    out += ',';
    appendKey(out, "commentCount");
    out += std::to_string(commentCount);
    appendImage(out, "thumbnail", thumbnail);
    appendImage(out, "lowResolution", lowResolution);
    appendImage(out, "standardResolution", standardResolution);
    if (isVideo) appendImage(out, "videoStandardResolution", videoStandardResolution);
    out += '}';
}

void Photo::likeConfirmed(bool like) {
    doesUserLike = like;
    likeCount += like ? 1 : -1;
}

void Photo::likeConfirmed(bool like, int count) {
    doesUserLike = like;
    likeCount = count;
}

bool Photo::doesURLBelongToPhoto(std::string_view url) const {
    for (const auto* rendition : {&thumbnail, &lowResolution, &standardResolution})
        if (*rendition && (*rendition)->url == url) return true;
    return false;
}

void Photo::markRefreshNeeded() {
    refreshChangingData = true;
    isNew = false;
}

std::shared_ptr<Photo> Photo::fromPost(const PostRecord& post) {
    if (post.id.empty()) return nullptr;
    auto photo = std::make_shared<Photo>();
    photo->load(post);
    if (photo->id.empty()) return nullptr;
    return photo;
}

std::shared_ptr<Photo> Photo::fromLocalRecord(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto photo = std::make_shared<Photo>();
    photo->fromJSON(json);
    if (photo->id.empty()) return nullptr;
    return photo;
}

}  // namespace halvane
