#pragma once

// Posts as a Mastodon-compatible back end fills them: several media of every kind, stills that
// may lack a size or a full picture, blurhashes, alt text, spoilers and boosts.

#include "service/Posts.h"

#include <string>

namespace halvane::test {

// A still of a medium, at an address under `base`; width and height 0 where the server sent no size.
inline MediaFile mediaFile(const std::string& url, int width = 0, int height = 0) { return {url, width, height}; }

inline MediaItem imageItem(const std::string& preview, const std::string& full, std::string blurhash = "",
                           std::string altText = "") {
    MediaItem item;
    item.kind = MediaItem::Kind::Image;
    if (!preview.empty()) item.preview = mediaFile(preview, 400, 300);
    if (!full.empty()) item.full = mediaFile(full);
    item.blurhash = std::move(blurhash);
    item.altText = std::move(altText);
    return item;
}

inline MediaItem playableItem(MediaItem::Kind kind, const std::string& still, const std::string& file) {
    MediaItem item;
    item.kind = kind;
    item.preview = mediaFile(still, 640, 640);
    item.playable = mediaFile(file, 640, 640);
    return item;
}

inline AccountRef account(const std::string& id, const std::string& name, const std::string& acct = "") {
    AccountRef ref;
    ref.id = id;
    ref.userName = name;
    ref.acct = acct.empty() ? name : acct;
    ref.avatarURL = "";
    return ref;
}

inline PostRecord mastodonPost(const std::string& id, double createdMs, std::vector<MediaItem> media) {
    PostRecord post;
    post.id = id;
    post.entryID = id;
    post.createdMs = createdMs;
    post.author = account("42", "anna");
    post.text = "A walk by the sea";
    post.media = std::move(media);
    post.likes = 3;
    post.replies = 1;
    post.likedByMe = false;
    return post;
}

// A blurhash of a 4 × 3 grid of components, from the format's own description.
inline constexpr const char* SAMPLE_BLURHASH = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";

}  // namespace halvane::test
