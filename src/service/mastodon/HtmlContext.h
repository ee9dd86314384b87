#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace halvane::mastodon {

struct HtmlMention {
    std::string id, username, acct, url;  // acct is "name" on the account's own server, else "name@host"
};

struct HtmlTag {
    std::string name, url;
};

struct HtmlEmoji {
    std::string shortcode, staticURL;
};

// What a post (or an account) says about the links and shortcodes of its HTML: its `mentions[]`,
// `tags[]` and `emojis[]`.
struct HtmlContext {
    std::vector<HtmlMention> mentions;
    std::vector<HtmlTag> tags;
    std::vector<HtmlEmoji> emojis;

    // Reads the three lists of a status or an account entity; entries without their key field
    // (an id, a name, a shortcode) are left out, and anything that is not a list gives none.
    static HtmlContext fromEntity(const nlohmann::json& entity);
};

}  // namespace halvane::mastodon
