/*
 * Turns service posts and stored records into photos, keeps their changing data up to date and
 * writes them back as JSON. The first visual medium lives in the photo's own fields and the others
 * in moreMedia; medium() hides that split. Likes, counts and comments arrive with the post and can
 * be fetched again later, with flags that stop overlapping requests and events that report the
 * outcome. The JSON has two writers, toJSON and appendJSONText, which have to agree with each
 * other and with fromJSON.
 */
#include "model/Photo.h"

#include "model/PhotoEvent.h"
#include "service/SafeJson.h"
#include "service/PhotoBackend.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvane {

namespace {

// Makes new Comment objects in the order of the replies; nothing from an earlier list is reused.
std::vector<std::shared_ptr<Comment>> commentsOf(const std::vector<PostRecord>& replies) {
    std::vector<std::shared_ptr<Comment>> made;
    made.reserve(replies.size());
    for (const PostRecord& reply : replies) {
        auto comment = std::make_shared<Comment>();
        comment->load(reply);
        made.push_back(std::move(comment));
    }
    return made;
}

// Keeps the post's order but drops items that PhotoMedium can't represent, so positions here may
// differ from those in post.media: if item 0 is dropped, item 1 becomes the first medium.
std::vector<PhotoMedium> visualMedia(const PostRecord& post) {
    std::vector<PhotoMedium> media;
    for (const MediaItem& item : post.media)
        if (auto medium = PhotoMedium::fromMediaItem(item)) media.push_back(std::move(*medium));
    return media;
}

}  // namespace

// Overwrites the photo with the post's data. It sends no event, and it leaves revealed as it was,
// so a photo the user has uncovered stays uncovered.
void Photo::load(const PostRecord& post) {
    id = post.id;
    // Kept only when it differs from the post's id: entry "57" showing post "12" stores "57",
    // while entry "12" for post "12" stores an empty string. userAcct below follows the same rule
    // against the user name.
    entryID = post.entryID == post.id ? std::string() : post.entryID;
    userID = post.author.id;
    userUserName = post.author.userName;
    userAcct = post.author.acct == post.author.userName ? std::string() : post.author.acct;
    userProfilePictureURL = post.author.avatarURL;
    createdTime = post.createdMs;
    caption = post.text;
    link = post.link;
    usersAndTags.load(caption);
    spoiler = post.spoiler;
    sensitive = post.sensitive;
    boostedBy.reset();
    if (post.boostedBy)
        boostedBy = PhotoBooster{post.boostedBy->id, post.boostedBy->userName, post.boostedBy->acct,
                                 post.boostedBy->avatarURL};

    loadChangingData(post);

    std::vector<PhotoMedium> media = visualMedia(post);
    // A copy, with a blank medium standing in when the post has no visual media; fromPost turns
    // such posts away before they get here.
    const PhotoMedium first = media.empty() ? PhotoMedium{} : media.front();
    isVideo = first.isVideo();
    isGifv = first.kind == PhotoMedium::Kind::Gifv;
    thumbnail = first.thumbnail;
    lowResolution = first.lowResolution;
    standardResolution = first.standardResolution;
    videoStandardResolution = first.video;
    blurhash = first.blurhash;
    altText = first.altText;
    moreMedia.clear();
    // Starts at 1 because medium 0 went into the fields above: a post with three media leaves two
    // here.
    for (std::size_t i = 1; i < media.size(); ++i) moreMedia.push_back(std::move(media[i]));
    // Checked after moreMedia is refilled, since the new post may have fewer media than the one
    // shown before.
    if (shownMediumIndex >= mediaCount()) shownMediumIndex = 0;
}

// Index 0 is built from the photo's own fields, and index 2 reads moreMedia[1]. A negative or too
// large index gives the first medium instead of failing.
PhotoMedium Photo::medium(int index) const {
    if (index > 0 && index < mediaCount()) return moreMedia[static_cast<std::size_t>(index - 1)];
    PhotoMedium first;
    // isGifv counts only together with isVideo; without it the medium is an image.
    first.kind = isGifv && isVideo ? PhotoMedium::Kind::Gifv : isVideo ? PhotoMedium::Kind::Video : PhotoMedium::Kind::Image;
    first.thumbnail = thumbnail;
    first.lowResolution = lowResolution;
    first.standardResolution = standardResolution;
    if (isVideo) first.video = videoStandardResolution;
    first.blurhash = blurhash;
    first.altText = altText;
    return first;
}

// Works one way and once: later calls return without sending the event again.
void Photo::reveal() {
    if (revealed) return;
    revealed = true;
    PhotoEvent event(PhotoEvent::SHOWN_CHANGED);
    dispatchEvent(event);
}

// Wraps round after the last medium: with three media the index goes 0, 1, 2, 0. With fewer than
// two nothing changes and no event is sent.
void Photo::showNextMedium() {
    if (mediaCount() < 2) return;
    shownMediumIndex = (shownMediumIndex + 1) % mediaCount();
    PhotoEvent event(PhotoEvent::SHOWN_CHANGED);
    dispatchEvent(event);
}

// Doesn't check whether a warning is due: a photo that is neither marked sensitive nor has a
// spoiler still gets SENSITIVE_WARNING, so callers decide that first.
std::string Photo::warningText() const { return spoiler.empty() ? std::string(SENSITIVE_WARNING) : spoiler; }

void Photo::loadChangingData(const PostRecord& post) {
    likeCount = post.likes;
    commentCount = post.replies;
    // A post that doesn't say whether the user likes it counts as not liked.
    doesUserLike = post.likedByMe.value_or(false);
    // Replaces the whole list, including one fetched by loadAllComments, with the latest replies
    // that came with the post.
    comments = commentsOf(post.latestReplies);
    loadedChangingData = true;
}

// Reports through events, whether or not a request is needed. With data loaded and no refresh
// asked for, DETAILS_LOADED is sent before this returns, so listeners must be added before the
// call.
void Photo::loadChangingData() {
    if (loadedChangingData && !refreshChangingData) {
        PhotoEvent event(PhotoEvent::DETAILS_LOADED);
        dispatchEvent(event);
        return;
    }
    // A call made while a request is under way adds no second one; the event that ends the first
    // serves both callers.
    if (loadingChangingData_) return;
    loadingChangingData_ = true;
    // The request may outlive the photo. A weak pointer lets the photo go in the meantime, and the
    // answer is then dropped. The photo must be owned by a shared_ptr, or the weak pointer is
    // empty and no answer ever reaches it.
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
    // All flags are settled before the event, so a listener sees the photo as loaded and no longer
    // waiting.
    loadingChangingData_ = false;
    loadedChangingData = true;
    refreshChangingData = false;
    PhotoEvent event(PhotoEvent::DETAILS_LOADED);
    dispatchEvent(event);
}

// Returns without an event when the comments are all here or already being fetched. Otherwise
// COMMENTS_LOADED or COMMENTS_LOAD_FAILED follows, unless the photo is gone by then.
void Photo::loadAllComments() {
    if (holdsAllComments() || loadingComments_) return;
    loadingComments_ = true;
    std::weak_ptr<Photo> weak = weak_from_this();
    PhotoBackend::instance().comments(
        id,
        [weak](const std::vector<PostRecord>& replies) {
            // Holding the shared pointer for the whole callback keeps the photo alive even if a
            // listener releases the last other reference.
            auto self = weak.lock();
            if (!self) return;
            self->loadingComments_ = false;
            // A new list: a comments view keeps the comments it shows until it takes these.
            self->comments = commentsOf(replies);
            PhotoEvent event(PhotoEvent::COMMENTS_LOADED, self);
            self->dispatchEvent(event);
        },
        [weak](const ServiceError& failure) {
            auto self = weak.lock();
            if (!self) return;
            // The comments already held stay, and clearing the flag allows another try.
            self->loadingComments_ = false;
            PhotoEvent event(PhotoEvent::COMMENTS_LOAD_FAILED, self, &failure);
            self->dispatchEvent(event);
        });
}

void Photo::onChangingDataFailed(const ServiceError* failure) {
    // Only the waiting flag changes. The two flags that led to the request keep their values, so
    // the next loadChangingData() asks again.
    loadingChangingData_ = false;
    PhotoEvent event(PhotoEvent::DETAILS_LOAD_FAILED, nullptr, failure);
    dispatchEvent(event);
}

// Reads what toJSON and appendJSONText write. Comments and the user's like aren't part of a record
// and are left untouched here.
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
    // Cleared first, so a photo reloaded as an image doesn't keep an earlier video.
    videoStandardResolution.reset();
    if (isVideo) videoStandardResolution = PhotoImage::fromLocalJSON(safejson::object(json, "videoStandardResolution"));
    entryID = safejson::text(json, "entryID");
    userAcct = safejson::text(json, "userAcct");
    isGifv = isVideo && safejson::boolean(json, "isGifv");
    blurhash = safejson::text(json, "blurhash");
    altText = safejson::text(json, "altText");
    spoiler = safejson::text(json, "spoiler");
    sensitive = safejson::boolean(json, "sensitive");
    const nlohmann::json* booster = safejson::member(json, "boostedBy");
    // A missing key is passed on as JSON null, so the reader still runs and clears any earlier
    // booster; moreMedia below works the same way.
    readBoosterJSON(booster ? *booster : nlohmann::json(nullptr));
    const nlohmann::json* media = safejson::member(json, "moreMedia");
    readMoreMediaJSON(media ? *media : nlohmann::json(nullptr));
}

void Photo::readBoosterJSON(const nlohmann::json& json) {
    boostedBy.reset();
    PhotoBooster booster{safejson::text(json, "id"), safejson::text(json, "userName"), safejson::text(json, "acct"),
                         safejson::text(json, "profilePictureURL")};
    // The id decides: a record without one means the post wasn't boosted, whatever its other keys
    // hold.
    if (!booster.id.empty()) boostedBy = std::move(booster);
}

void Photo::readMoreMediaJSON(const nlohmann::json& json) {
    moreMedia.clear();
    if (!json.is_array()) return;
    // Entries that aren't objects are skipped, and the media after them move up one place.
    for (const nlohmann::json& record : json)
        if (record.is_object()) moreMedia.push_back(PhotoMedium::fromLocalJSON(record));
}

nlohmann::json Photo::toJSON() const {
    const auto image = [](const std::optional<PhotoImage>& rendition) {
        // A missing rendition is written as an explicit null, so the three picture keys are
        // present in every record.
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
    // Written only when they say something, so a v1 record stays as it was.
    const auto textIfAny = [&json](const char* key, const std::string& value) {
        if (!value.empty()) json[key] = value;
    };
    textIfAny("entryID", entryID);
    textIfAny("userAcct", userAcct);
    if (isVideo && isGifv) json["isGifv"] = true;
    textIfAny("blurhash", blurhash);
    textIfAny("altText", altText);
    textIfAny("spoiler", spoiler);
    if (sensitive) json["sensitive"] = true;
    if (boostedBy)
        json["boostedBy"] = {{"id", boostedBy->id},
                             {"userName", boostedBy->userName},
                             {"acct", boostedBy->acct},
                             {"profilePictureURL", boostedBy->profilePictureURL}};
    if (!moreMedia.empty()) {
        nlohmann::json media = nlohmann::json::array();
        for (const PhotoMedium& medium : moreMedia) media.push_back(medium.toJSON());
        json["moreMedia"] = std::move(media);
    }
    return json;
}

namespace {

void appendKey(std::string& out, std::string_view key) {
    out += '"';
    out += key;  // our own keys need no escaping
    out += "\":";
}

// Writes the shortest text that reads back as the same double, independent of the locale:
// 1700000000000 becomes 1.7e+12, which is valid JSON. Infinity and NaN have no JSON form and
// become null.
void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The longest shortest-form double takes 24 characters, so 32 are enough and the result needs
    // no error check.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendImage(std::string& out, std::string_view key, const std::optional<PhotoImage>& image) {
    appendPhotoImageJSONText(out, key, image);
}

}  // namespace

// Appends the record straight to the text without building a JSON tree. Its keys and the
// conditions for the optional ones mirror toJSON; a field added to one belongs in the other and in
// fromJSON.
void Photo::appendJSONText(std::string& out) const {
    // Writes its comma after the value, so it suits only members that are sure to be followed by
    // another.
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
    // No comma after this one: from here on members are optional, and each brings its own comma in
    // front.
    out += std::to_string(commentCount);
    appendImage(out, "thumbnail", thumbnail);
    appendImage(out, "lowResolution", lowResolution);
    appendImage(out, "standardResolution", standardResolution);
    if (isVideo) appendImage(out, "videoStandardResolution", videoStandardResolution);
    const auto textIfAny = [&out](std::string_view key, std::string_view value) {
        if (value.empty()) return;
        out += ',';
        appendKey(out, key);
        safejson::appendQuoted(out, value);
    };
    textIfAny("entryID", entryID);
    textIfAny("userAcct", userAcct);
    if (isVideo && isGifv) out += ",\"isGifv\":true";
    textIfAny("blurhash", blurhash);
    textIfAny("altText", altText);
    textIfAny("spoiler", spoiler);
    if (sensitive) out += ",\"sensitive\":true";
    if (boostedBy) {
        out += ",\"boostedBy\":{\"id\":";
        safejson::appendQuoted(out, boostedBy->id);
        out += ",\"userName\":";
        safejson::appendQuoted(out, boostedBy->userName);
        out += ",\"acct\":";
        safejson::appendQuoted(out, boostedBy->acct);
        out += ",\"profilePictureURL\":";
        safejson::appendQuoted(out, boostedBy->profilePictureURL);
        out += '}';
    }
    if (!moreMedia.empty()) {
        out += ",\"moreMedia\":[";
        for (std::size_t i = 0; i < moreMedia.size(); ++i) {
            if (i) out += ',';
            moreMedia[i].appendJSONText(out);
        }
        out += ']';
    }
    out += '}';
}

// For a confirmation that carries no count: 5 likes become 6 on a like and 5 again on an unlike.
// Call it once per confirmed change, as a repeat would count twice.
void Photo::likeConfirmed(bool like) {
    doesUserLike = like;
    likeCount += like ? 1 : -1;
}

// The given count replaces the old one, so repeating the call does no harm.
void Photo::likeConfirmed(bool like, int count) {
    doesUserLike = like;
    likeCount = count;
}

// Compares the exact URL with the three pictures of the first medium; the video and moreMedia
// aren't searched.
bool Photo::doesURLBelongToPhoto(std::string_view url) const {
    for (const auto* rendition : {&thumbnail, &lowResolution, &standardResolution})
        if (*rendition && (*rendition)->url == url) return true;
    return false;
}

// Sends no request itself. The next loadChangingData() goes to the service although data is
// loaded, and the mark stays until an answer succeeds.
void Photo::markRefreshNeeded() {
    refreshChangingData = true;
    isNew = false;
}

// Returns null for a post without an id or without a single medium that can be shown, so callers
// must check the result.
std::shared_ptr<Photo> Photo::fromPost(const PostRecord& post) {
    if (post.id.empty()) return nullptr;
    if (std::none_of(post.media.begin(), post.media.end(),
                     [](const MediaItem& item) { return PhotoMedium::fromMediaItem(item).has_value(); }))
        return nullptr;
    auto photo = std::make_shared<Photo>();
    photo->load(post);
    if (photo->id.empty()) return nullptr;
    return photo;
}

// Returns null when the record isn't an object or has no id; other missing fields don't reject it.
std::shared_ptr<Photo> Photo::fromLocalRecord(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto photo = std::make_shared<Photo>();
    photo->fromJSON(json);
    if (photo->id.empty()) return nullptr;
    return photo;
}

}  // namespace halvane
