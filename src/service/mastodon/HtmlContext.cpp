/*
 * Collects the mentions, tags and emojis of a JSON entity, so that HtmlText can match links and
 * shortcodes against them. Entries keep the order of the JSON, which matters because the lookups
 * built from them keep the first of equal keys.
 */
#include "service/mastodon/HtmlContext.h"

#include "service/mastodon/JsonFields.h"

namespace halvane::mastodon {

HtmlContext HtmlContext::fromEntity(const nlohmann::json& entity) {
    HtmlContext context;
    for (const auto& mention : json::array(entity, "mentions")) {
        HtmlMention read{json::text(mention, "id"), json::text(mention, "username"), json::text(mention, "acct"),
                         json::text(mention, "url")};
        if (!read.id.empty()) context.mentions.push_back(std::move(read));
    }
    for (const auto& tag : json::array(entity, "tags")) {
        HtmlTag read{json::text(tag, "name"), json::text(tag, "url")};
        if (!read.name.empty()) context.tags.push_back(std::move(read));
    }
    for (const auto& emoji : json::array(entity, "emojis")) {
        HtmlEmoji read{json::text(emoji, "shortcode"), json::text(emoji, "static_url")};
        if (read.staticURL.empty()) read.staticURL = json::text(emoji, "url");
        // An emoji needs a picture address too; the static one is preferred to url.
        if (!read.shortcode.empty() && !read.staticURL.empty()) context.emojis.push_back(std::move(read));
    }
    return context;
}

}  // namespace halvane::mastodon
