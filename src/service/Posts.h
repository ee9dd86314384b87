#pragma once

#include "service/Accounts.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace halvane {

// One file of a medium at one size; 0 for a size the service did not give.
struct MediaFile {
    std::string url;
    int width = 0;
    int height = 0;

    bool operator==(const MediaFile&) const = default;
};

// One photo, video or sound of a post, with the stills a service offers of it.
struct MediaItem {
    enum class Kind { Image, Video, Gifv, Audio, Unknown };

    Kind kind = Kind::Image;
    std::optional<MediaFile> thumbnail;  // the smallest still
    std::optional<MediaFile> preview;    // a still for a list
    std::optional<MediaFile> full;       // the largest still
    std::optional<MediaFile> playable;   // the file a player plays (video, gifv, audio)
    std::string blurhash;
    std::string altText;
};

// A mention, a hashtag or a link inside a post's text: bytes [begin, end).
struct TextSpan {
    enum class Kind { Mention, Tag, Link };

    std::size_t begin = 0;
    std::size_t end = 0;
    Kind kind = Kind::Link;
    std::string target;  // the account id, the tag's name or the address
};

// A post, a comment (a reply), or a feed entry that shows a post. An entry that is no record at
// all (a malformed one in a page) keeps an empty id, so a page keeps its length and order.
struct PostRecord {
    std::string id;       // the post's own id
    std::string entryID;  // the id the feed pages by: a boost's own id; the post's id otherwise
    double createdMs = std::numeric_limits<double>::quiet_NaN();  // milliseconds since 1970 UTC
    AccountRef author;
    std::optional<AccountRef> boostedBy;
    std::string text;  // plain text
    std::vector<TextSpan> spans;
    std::string spoiler;
    bool sensitive = false;
    std::string link;  // the post's page on the web
    std::vector<MediaItem> media;
    int likes = 0;
    int replies = 0;
    std::optional<bool> likedByMe;
    // The latest replies where the service sends them with the post.
    std::vector<PostRecord> latestReplies;
};

}  // namespace halvane
