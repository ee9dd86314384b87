#include "service/v1/WireRecords.h"

#include "runtime/net/HttpEvents.h"
#include "runtime/net/HttpLoader.h"
#include "runtime/net/UrlEncoding.h"
#include "runtime/web/WebViewEvents.h"
#include "service/SafeJson.h"
#include "service/v1/InstagramURLLoader.h"

namespace halvane::v1 {

namespace {

std::optional<MediaFile> fileFrom(const nlohmann::json& image) {
    MediaFile file{safejson::text(image, "url"), safejson::integer(image, "width"), safejson::integer(image, "height")};
    if (file.url.empty()) return std::nullopt;
    return file;
}

std::optional<FollowState> outgoingFrom(const std::string& status) {
    if (status == "follows") return FollowState::Follows;
    if (status == "requested") return FollowState::Requested;
    if (status == "none") return FollowState::None;
    return std::nullopt;
}

std::optional<FollowState> incomingFrom(const std::string& status) {
    if (status == "followed_by") return FollowState::Follows;
    if (status == "requested_by") return FollowState::Requested;
    if (status == "none") return FollowState::None;
    return std::nullopt;
}

ServiceError::Kind kindOfCode(std::string_view code) {
    if (code == "OAuthAccessTokenException" || code == "OAuthAccessTokenError")
        return ServiceError::Kind::TokenRejected;
    if (code == "APINotAllowedError") return ServiceError::Kind::NotAllowed;
    if (code == "APINotFoundError") return ServiceError::Kind::NotFound;
    if (code == "OAuthRateLimitException") return ServiceError::Kind::RateLimited;
    return ServiceError::Kind::Server;
}

ServiceError::Kind kindOfStatus(int status) {
    if (status == 0) return ServiceError::Kind::Network;
    if (status == 404) return ServiceError::Kind::NotFound;
    if (status == 429) return ServiceError::Kind::RateLimited;
    return ServiceError::Kind::Server;
}

std::string errorTypeOf(const nlohmann::json& answer) {
    return safejson::text(safejson::object(answer, "meta"), "error_type");
}

// "<kind>: <message>", without the address of the request (it carries the token).
std::string reportOf(const runtime::Event& failure, const std::string& message) {
    std::string text(failure.type());
    std::string said = message;
    // The loaders end their messages with the address.
    if (const auto at = said.find(". URL: "); at != std::string::npos) said.erase(at);
    if (!said.empty()) text += ": " + said;
    return text;
}

}  // namespace

AccountRef accountFrom(const nlohmann::json& user) {
    AccountRef account;
    account.id = safejson::text(user, "id");
    account.userName = safejson::text(user, "username");
    account.acct = account.userName;
    account.displayName = safejson::text(user, "full_name");
    account.firstName = safejson::optionalText(user, "first_name");
    account.lastName = safejson::optionalText(user, "last_name");
    account.avatarURL = safejson::text(user, "profile_picture");
    account.bio = safejson::optionalText(user, "bio");
    return account;
}

AccountInfo accountInfoFrom(const nlohmann::json& user) {
    AccountInfo info;
    static_cast<AccountRef&>(info) = accountFrom(user);
    const nlohmann::json& counts = safejson::object(user, "counts");
    info.posts = safejson::integer(counts, "media");
    info.followers = safejson::integer(counts, "followed_by");
    info.following = safejson::integer(counts, "follows");
    return info;
}

Relationship relationshipFrom(const nlohmann::json& relationship) {
    Relationship read;
    // A status the answer leaves out (a follow request's answer may) stays unknown.
    if (safejson::member(relationship, "outgoing_status"))
        read.outgoing = outgoingFrom(safejson::text(relationship, "outgoing_status"));
    if (safejson::member(relationship, "incoming_status"))
        read.incoming = incomingFrom(safejson::text(relationship, "incoming_status"));
    return read;
}

PostRecord commentFrom(const nlohmann::json& comment) {
    PostRecord record;
    record.id = safejson::text(comment, "id");
    record.entryID = record.id;
    record.createdMs = safejson::number(comment, "created_time") * 1000;
    record.text = safejson::text(comment, "text");
    record.author = accountFrom(safejson::object(comment, "from"));
    return record;
}

PostRecord postFrom(const nlohmann::json& media) {
    PostRecord post;
    post.id = safejson::text(media, "id");
    post.entryID = post.id;
    const nlohmann::json& user = safejson::object(media, "user");
    post.author.id = safejson::text(user, "id");
    post.author.userName = safejson::text(user, "username");
    post.author.acct = post.author.userName;
    post.author.avatarURL = safejson::text(user, "profile_picture");
    post.createdMs = safejson::number(media, "created_time") * 1000;
    post.text = safejson::text(safejson::object(media, "caption"), "text");
    post.link = safejson::text(media, "link");

    post.likes = safejson::integer(safejson::object(media, "likes"), "count");
    const nlohmann::json& comments = safejson::object(media, "comments");
    post.replies = safejson::integer(comments, "count");
    post.likedByMe = safejson::boolean(media, "user_has_liked");
    for (const nlohmann::json& comment : safejson::array(comments, "data"))
        if (comment.is_object()) post.latestReplies.push_back(commentFrom(comment));

    MediaItem item;
    item.kind = safejson::text(media, "type") == "video" ? MediaItem::Kind::Video : MediaItem::Kind::Image;
    const nlohmann::json& images = safejson::object(media, "images");
    item.thumbnail = fileFrom(safejson::object(images, "thumbnail"));
    item.preview = fileFrom(safejson::object(images, "low_resolution"));
    item.full = fileFrom(safejson::object(images, "standard_resolution"));
    if (item.kind == MediaItem::Kind::Video)
        item.playable = fileFrom(safejson::object(safejson::object(media, "videos"), "standard_resolution"));
    post.media.push_back(std::move(item));
    return post;
}

TagInfo tagFrom(const nlohmann::json& tag) {
    return {safejson::text(tag, "name"), safejson::integer(tag, "media_count")};
}

std::vector<PostRecord> postsFrom(const nlohmann::json& list) {
    std::vector<PostRecord> posts;
    if (!list.is_array()) return posts;
    posts.reserve(list.size());
    for (const nlohmann::json& entry : list) posts.push_back(entry.is_object() ? postFrom(entry) : PostRecord{});
    return posts;
}

std::vector<AccountRef> accountsFrom(const nlohmann::json& list) {
    std::vector<AccountRef> accounts;
    if (!list.is_array()) return accounts;
    accounts.reserve(list.size());
    for (const nlohmann::json& entry : list) accounts.push_back(entry.is_object() ? accountFrom(entry) : AccountRef{});
    return accounts;
}

const nlohmann::json* dataList(const nlohmann::json& answer) {
    const nlohmann::json* data = safejson::member(answer, "data");
    return data && data->is_array() ? data : nullptr;
}

const nlohmann::json* dataObject(const nlohmann::json& answer) {
    const nlohmann::json* data = safejson::member(answer, "data");
    return data && data->is_object() ? data : nullptr;
}

std::optional<std::string> paginationText(const nlohmann::json& answer, std::string_view key) {
    auto value = safejson::optionalText(safejson::object(answer, "pagination"), key);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::optional<Page<PostRecord>> postsPageFrom(const nlohmann::json& answer) {
    const nlohmann::json* list = dataList(answer);
    if (!list) return std::nullopt;
    Page<PostRecord> page{postsFrom(*list), std::nullopt, false};
    if (auto next = paginationText(answer, "next_max_id")) page.older = Cursor{*next, *next};
    return page;
}

std::optional<Page<AccountRef>> followsPageFrom(const nlohmann::json& answer) {
    const nlohmann::json* list = dataList(answer);
    if (!list) return std::nullopt;
    Page<AccountRef> page{accountsFrom(*list), std::nullopt, false};
    // The address carries the token: the page is known by the address without it.
    if (auto next = paginationText(answer, "next_url")) page.older = Cursor{*next, runtime::redactUrl(*next)};
    return page;
}

ServiceError errorFrom(const runtime::Event& failure) {
    ServiceError error;
    if (const auto* io = dynamic_cast<const runtime::IOErrorEvent*>(&failure)) {
        error.kind = kindOfStatus(io->status);
        error.status = io->status;
        error.message = io->text;
    } else if (const auto* answer = dynamic_cast<const InstagramAnswerErrorEvent*>(&failure)) {
        error.kind = failure.type() == InstagramAnswerErrorEvent::API_ERROR ? kindOfCode(answer->errorType)
                                                                             : ServiceError::Kind::BadAnswer;
        error.message = answer->message;
        error.code = answer->errorType;
    } else if (const auto* web = dynamic_cast<const runtime::ErrorEvent*>(&failure)) {
        error.kind = ServiceError::Kind::Network;
        error.message = web->text;
    }
    error.report = reportOf(failure, error.code.empty() ? error.message : error.code + ": " + error.message);
    return error;
}

ServiceError errorFrom(const InstagramURLLoader& loader, const runtime::Event& failure) {
    ServiceError error = errorFrom(failure);
    if (!error.code.empty() || (error.kind == ServiceError::Kind::Network && error.status == 0)) return error;
    // An error status often carries the service's answer, decoded or only as the raw body.
    std::string code = errorTypeOf(loader.data);
    if (code.empty() && loader.urlLoader && !loader.urlLoader->data().empty())
        code = errorTypeOf(safejson::parse(loader.urlLoader->data()));
    if (code.empty()) return error;
    error.code = std::move(code);
    error.kind = kindOfCode(error.code);
    return error;
}

ServiceError badAnswer(std::string message) {
    ServiceError error;
    error.kind = ServiceError::Kind::BadAnswer;
    error.report = std::string(InstagramAnswerErrorEvent::BAD_ANSWER);
    if (!message.empty()) error.report += ": " + message;
    error.message = std::move(message);
    return error;
}

}  // namespace halvane::v1
