#pragma once

#include "service/mastodon/LinkHeader.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvane::mastodon {

// Which way a page's links lead. Lists come newest first, and Halvane pages only towards older
// entries; the labels cannot always be trusted: Pixelfed's follow lists label the link to older
// entries "prev" (on its first page the only one) and the way back "next".
struct PageLinks {
    enum class Direction { Older, Newer, Unknown };

    // Read from the link's own address, beside the page it came with:
    // - a Laravel cursor (`cursor=`, base64url of JSON whose `_pointsToNextItems` is true for the
    //   entries after these, which are older);
    // - `max_id` without `min_id` or `since_id` leads older, either of those without `max_id` newer;
    // - a `page` number above the page's own (1 when it has none) leads older, below it newer.
    static Direction direction(std::string_view linkURL, std::string_view pageURL);

    // The address of the next older page, or nothing on the last one. A link that reads as older
    // wins whatever its label ("next" first; when both read older, the one with the older max_id);
    // else a "next" whose way cannot be read; never a link that reads as newer, nor one on another
    // server than the page (it would receive the token).
    static std::optional<std::string> older(std::string_view pageURL, const LinkHeader& links);
};

}  // namespace halvane::mastodon
