/*
 * Reads the JSON of statuses, accounts, relationships and attachments into the app's records.
 * postFrom sorts out boosts and hands the status to statusFrom, which calls accountFrom for the
 * author and mediaFrom for each attachment and has HtmlText turn the content into plain text with
 * spans. The list readers keep one record per entry, while commentsFrom drops those without an id
 * and sorts the rest. Nothing is kept between calls.
 */
#include "service/mastodon/Entities.h"

#include "service/SafeJson.h"
#include "service/mastodon/HtmlText.h"
#include "service/mastodon/IdOrder.h"
#include "service/mastodon/JsonFields.h"
#include "service/mastodon/Timestamp.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace halvane::mastodon {

namespace {

using Json = nlohmann::json;

// A text member that may be null: empty for null, missing or another type.
std::string textOf(const Json& value, std::string_view key) { return json::text(value, key); }

// No address means no file at all; an address without a readable size still gives a file, with
// width and height 0.
std::optional<MediaFile> fileOf(const std::string& url, const Json& size) {
    if (url.empty()) return std::nullopt;
    return MediaFile{url, safejson::integer(size, "width"), safejson::integer(size, "height")};
}

MediaItem::Kind kindOf(const std::string& type) {
    if (type == "image") return MediaItem::Kind::Image;
    if (type == "video") return MediaItem::Kind::Video;
    if (type == "gifv") return MediaItem::Kind::Gifv;
    if (type == "audio") return MediaItem::Kind::Audio;
    return MediaItem::Kind::Unknown;
}

// The offsets count bytes of HtmlText's text and are copied unchanged, so the post must keep that
// text as it is.
std::vector<TextSpan> spansOf(const HtmlText& read) {
    std::vector<TextSpan> spans;
    for (const HtmlSpan& span : read.spans) {
        switch (span.kind) {
        case HtmlSpan::Kind::Mention:
            // A mention no mentions[] entry names opens no account: it stays plain text.
            if (!span.target.empty()) spans.push_back({span.begin, span.end, TextSpan::Kind::Mention, span.target});
            break;
        case HtmlSpan::Kind::Tag: spans.push_back({span.begin, span.end, TextSpan::Kind::Tag, span.target}); break;
        case HtmlSpan::Kind::Link: spans.push_back({span.begin, span.end, TextSpan::Kind::Link, span.target}); break;
        case HtmlSpan::Kind::Emoji: break;  // the shortcode stays in the text
        }
    }
    return spans;
}

// Reads one status without looking at its reblog member, so a boost is followed one level deep at
// most. A value that is no object gives the empty record, which callers recognise by its empty id.
PostRecord statusFrom(const Json& status) {
    PostRecord post;
    if (!status.is_object()) return post;
    post.id = textOf(status, "id");
    post.entryID = post.id;
    // A missing or unreadable date becomes 0, not an error.
    post.createdMs = Timestamp::fromIso8601(textOf(status, "created_at")).value_or(0);
    post.author = accountFrom(safejson::object(status, "account"));
    // The status itself supplies the mentions and tags that the links of its content are matched
    // against.
    const HtmlText content = HtmlText::fromHtml(textOf(status, "content"), HtmlContext::fromEntity(status));
    post.text = content.text;
    post.spans = spansOf(content);
    post.spoiler = HtmlText::fromPlain(textOf(status, "spoiler_text")).text;
    post.sensitive = safejson::boolean(status, "sensitive");
    post.link = textOf(status, "url");
    // url may be null; uri then serves as the link.
    if (post.link.empty()) post.link = textOf(status, "uri");
    for (const Json& attachment : json::array(status, "media_attachments"))
        if (attachment.is_object()) post.media.push_back(mediaFrom(attachment));
    post.likes = safejson::integer(status, "favourites_count");
    post.replies = safejson::integer(status, "replies_count");
    // Read by hand so that a missing or null value, as in an answer without a login, leaves
    // likedByMe at its default.
    if (const Json* liked = json::member(status, "favourited"); liked && liked->is_boolean())
        post.likedByMe = liked->get<bool>();
    return post;
}

}  // namespace

AccountRef accountFrom(const Json& account) {
    AccountRef ref;
    ref.id = textOf(account, "id");
    ref.userName = textOf(account, "username");
    ref.acct = textOf(account, "acct");
    // Falls back to the bare user name, which is what acct holds for a local account.
    if (ref.acct.empty()) ref.acct = ref.userName;
    const HtmlContext context = HtmlContext::fromEntity(account);
    ref.displayName = HtmlText::fromPlain(textOf(account, "display_name"), context).text;
    // The still avatar is preferred to the one that may be animated.
    ref.avatarURL = textOf(account, "avatar_static");
    if (ref.avatarURL.empty()) ref.avatarURL = textOf(account, "avatar");
    // Only a string sets the bio, even an empty one; otherwise the member keeps its default.
    if (const Json* note = json::member(account, "note"); note && note->is_string())
        ref.bio = HtmlText::fromHtml(note->get_ref<const std::string&>(), context).text;
    return ref;
}

AccountInfo accountInfoFrom(const Json& account) {
    AccountInfo info;
    // Fills the AccountRef part in place; the members set below belong to AccountInfo alone.
    static_cast<AccountRef&>(info) = accountFrom(account);
    info.locked = safejson::boolean(account, "locked");
    info.posts = safejson::integer(account, "statuses_count");
    info.followers = safejson::integer(account, "followers_count");
    info.following = safejson::integer(account, "following_count");
    return info;
}

Relationship relationshipFrom(const Json& relationship) {
    Relationship read;
    if (!relationship.is_object()) return read;
    const bool following = safejson::boolean(relationship, "following");
    const bool requested = safejson::boolean(relationship, "requested");
    // An accepted follow wins over a pending request when a server reports both.
    read.outgoing = following ? FollowState::Follows : requested ? FollowState::Requested : FollowState::None;
    const bool followedBy = safejson::boolean(relationship, "followed_by");
    const bool requestedBy = safejson::boolean(relationship, "requested_by");
    read.incoming = followedBy ? FollowState::Follows : requestedBy ? FollowState::Requested : FollowState::None;
    read.blocking = safejson::boolean(relationship, "blocking");
    read.blockedBy = safejson::boolean(relationship, "blocked_by");
    return read;
}

std::optional<Relationship> relationshipIn(const Json& answer, const std::string& accountID) {
    const auto matches = [&](const Json& entry) { return entry.is_object() && textOf(entry, "id") == accountID; };
    if (answer.is_array()) {
        for (const Json& entry : answer)
            if (matches(entry)) return relationshipFrom(entry);
        return std::nullopt;
    }
    if (!answer.is_object()) return std::nullopt;
    // Tried before the walk below, since a lone relationship and the keyed form are both objects.
    if (matches(answer)) return relationshipFrom(answer);
    // Pixelfed: {"0": {...}, "1": {...}}.
    for (const auto& [key, entry] : answer.items())
        if (matches(entry)) return relationshipFrom(entry);
    return std::nullopt;
}

MediaItem mediaFrom(const Json& attachment) {
    MediaItem item;
    item.kind = kindOf(textOf(attachment, "type"));
    const std::string url = textOf(attachment, "url");
    const std::string preview = textOf(attachment, "preview_url");
    const std::string remote = textOf(attachment, "remote_url");
    const Json& meta = safejson::object(attachment, "meta");
    const Json& original = safejson::object(meta, "original");
    const Json& small = safejson::object(meta, "small");
    switch (item.kind) {
    case MediaItem::Kind::Image: {
        // While the server processes the image, `url` is null and the preview is all there is.
        item.full = url.empty() ? fileOf(preview, small) : fileOf(url, original);
        // The thumbnail shares the preview; without a preview all three are the full image.
        item.preview = preview.empty() ? item.full : fileOf(preview, small);
        item.thumbnail = item.preview;
        break;
    }
    case MediaItem::Kind::Video:
    case MediaItem::Kind::Gifv:
        // The still serves every picture slot, and the moving file goes to playable alone.
        item.thumbnail = item.preview = item.full = fileOf(preview, small);
        // The remote address steps in while url is empty; the size is the original's.
        item.playable = fileOf(url.empty() ? remote : url, original);
        break;
    case MediaItem::Kind::Audio:
        // preview_url is the sound itself, no still.
        item.playable = fileOf(url.empty() ? preview : url, original);
        break;
    // An unknown type keeps its file but gets no picture, so hasPicture does not count it.
    case MediaItem::Kind::Unknown: item.playable = fileOf(url.empty() ? remote : url, original); break;
    }
    item.blurhash = textOf(attachment, "blurhash");
    item.altText = HtmlText::fromPlain(textOf(attachment, "description")).text;
    return item;
}

// A boost with id 9 by B of post 5 by A gives id 5, entryID 9, author A and boostedBy B. If either
// id is missing, the whole record is empty.
PostRecord postFrom(const Json& status) {
    if (!status.is_object()) return {};
    const Json* boosted = json::member(status, "reblog");
    // A null reblog, as on an ordinary post, means no boost.
    if (!boosted || !boosted->is_object()) return statusFrom(status);
    PostRecord post = statusFrom(*boosted);
    if (post.id.empty()) return {};
    // The feed pages by the boost's own id; the photo is the boosted post.
    post.entryID = textOf(status, "id");
    post.boostedBy = accountFrom(safejson::object(status, "account"));
    if (post.entryID.empty()) return {};
    return post;
}

std::vector<PostRecord> postsFrom(const Json& list) {
    std::vector<PostRecord> posts;
    if (!list.is_array()) return posts;
    posts.reserve(list.size());
    // Unusable entries stay as empty records: three entries with a bad second one still give
    // three, so positions match the answer.
    for (const Json& entry : list) posts.push_back(postFrom(entry));
    return posts;
}

std::vector<AccountRef> accountsFrom(const Json& list) {
    std::vector<AccountRef> accounts;
    if (!list.is_array()) return accounts;
    accounts.reserve(list.size());
    // As in postsFrom, a bad entry holds its place.
    for (const Json& entry : list) accounts.push_back(entry.is_object() ? accountFrom(entry) : AccountRef{});
    return accounts;
}

std::vector<PostRecord> commentsFrom(const Json& context) {
    std::vector<PostRecord> comments;
    for (const Json& reply : json::array(context, "descendants")) {
        PostRecord comment = statusFrom(reply);
        // Replies without an id are dropped, as there is nothing to order them by.
        if (!comment.id.empty()) comments.push_back(std::move(comment));
    }
    // The thread's order is a tree walk; the screen lists replies as they came, by the server's ids.
    std::stable_sort(comments.begin(), comments.end(),
                     [](const PostRecord& a, const PostRecord& b) { return IdOrder::isNewer(b.id, a.id); });
    return comments;
}

// Audio and unknown types do not count, nor does a video whose still is missing, even when it can
// be played.
bool hasPicture(const PostRecord& post) {
    return std::any_of(post.media.begin(), post.media.end(), [](const MediaItem& item) {
        const bool visual = item.kind == MediaItem::Kind::Image || item.kind == MediaItem::Kind::Video ||
                            item.kind == MediaItem::Kind::Gifv;
        return visual && (item.preview || item.full);
    });
}

}  // namespace halvane::mastodon
