/*
 * Builds the JSON of accounts, statuses, attachments and relationships from store rows and
 * timeline entries. A status passes canSee first. ownStatus then gathers its text, media and
 * counts, sends the text through richText and embeds the author's account. Users, names and
 * finished accounts are cached in the object, so one object keeps showing what it read first,
 * while blurhashes sit in a cache shared by all objects. Details such as picture sizes, alt texts
 * and spoilers are derived from hashes, so a post looks the same on each request.
 */
#include "photoservice/mastodon/Entities.h"

#include "photoservice/HttpUtil.h"
#include "photoservice/ImageGenerator.h"
#include "photoservice/Seeder.h"
#include "photoservice/mastodon/Blurhash.h"

#include <algorithm>
#include <set>

namespace halvane::photoservice::mastodon {

using nlohmann::json;

namespace {
constexpr std::size_t kShownLinkLength = 30;
const char* const kEmojiCodes[] = {"halvane", "film_roll"};
const char* const kAltTexts[] = {"A street at dusk, seen from a bridge", "Two cups of coffee on a wooden table",
                                 "A dog asleep on a sofa", "Snow on the roofs of an old town",
                                 "Waves breaking on a rocky beach"};
const char* const kSpoilers[] = {"Food", "Eye contact", "Flashing lights", "Spiders (a small one)"};
constexpr std::pair<int, int> kPictureSizes[] = {{640, 800}, {640, 640}, {640, 427}, {480, 640}};

// A dot is allowed inside a name, so richText has to strip the dots that end a sentence.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool isHostChar(char c) { return isNameChar(c) || c == '-'; }

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a tag with accented letters stays
// whole. The parameter is unsigned because a signed char would make those bytes negative and fail
// the test.
bool isTagChar(unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Changes ASCII letters and leaves UTF-8 bytes as they are. An accented capital therefore keeps
// its case in tag names and in the name cache.
std::string lowerAscii(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An ISO time starts with ten characters of date, such as "2026-01-31".
std::string dateOnly(std::int64_t seconds) { return isoTime(seconds).substr(0, 10); }

// The cast keeps the fraction: 640 × 800 gives 0.8, where whole-number division would give 0.
json sizeJson(int width, int height) {
    return {{"width", width}, {"height", height}, {"size", std::to_string(width) + "x" + std::to_string(height)},
            {"aspect", static_cast<double>(width) / height}};
}
}  // namespace

Entities::Entities(ServiceContext& context, Timeline& timeline, const AccountIds& accounts, bool pixelfed)
    : context_(context), timeline_(timeline), accounts_(accounts), pixelfed_(pixelfed), base_(context.baseUrl) {}

// Unknown ids are cached too, as an empty value, so each id is asked of the store once. The
// reference points into users_. ownStatus holds one while it looks up further users, so the map
// must not move its elements when it grows.
const std::optional<UserRow>& Entities::user(std::int64_t id) {
    auto found = users_.find(id);
    if (found == users_.end()) found = users_.emplace(id, context_.store->user(id)).first;
    return found->second;
}

// Spellings that differ in ASCII case share one cache slot, and names that are not found are
// remembered as well.
std::optional<UserRow> Entities::userByName(const std::string& name) {
    auto key = lowerAscii(name);
    auto found = names_.find(key);
    if (found == names_.end()) found = names_.emplace(key, context_.store->userByName(name)).first;
    return found->second;
}

// A local user is the bare name and a remote one is name@host. An empty host is what marks a user
// as local.
std::string Entities::acct(const UserRow& user) const {
    auto host = timeline_.remoteHost(user.id);
    return host.empty() ? user.username : user.username + "@" + host;
}

// The dialect changes the path of remote profiles, while local ones use "/@" in both.
std::string Entities::accountUrl(const UserRow& user) const {
    auto host = timeline_.remoteHost(user.id);
    if (host.empty()) return base_ + "/@" + user.username;
    return "https://" + host + (pixelfed_ ? "/" : "/@") + user.username;
}

json Entities::emoji(const std::string& code) const {
    auto url = base_ + "/system/custom_emojis/images/" + code + "/original.png";
    return {{"shortcode", code}, {"url", url}, {"static_url", base_ + "/system/custom_emojis/images/" + code + "/static.png"},
            {"visible_in_picker", true}};
}

// Makes one pass over the text. Each branch either consumes a whole token and continues, or falls
// through to the end of the loop, where a single character is escaped and added. Text that is
// empty or holds nothing but line breaks gives empty HTML, without a paragraph.
RichText Entities::richText(const std::string& written) {
    RichText out;
    // Servers keep no empty paragraphs at either end.
    auto first = written.find_first_not_of('\n');
    if (first == std::string::npos) return out;
    const std::string text = written.substr(first, written.find_last_not_of('\n') - first + 1);
    std::set<std::string> seenTags, seenEmoji, seenMentions;
    std::string html = "<p>";
    // Keeps the "@" in an address such as a@b, or a "#" in the middle of a word, from starting a
    // mention or a tag.
    auto atWordStart = [&](std::size_t i) {
        return i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n' || text[i - 1] == '(';
    };
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '\n') {
            // Two or more line breaks make one new paragraph, so "a\n\n\nb" becomes
            // "<p>a</p><p>b</p>". A single one becomes "<br>".
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                html += "</p><p>";
                i += 2;
                while (i < text.size() && text[i] == '\n') ++i;
            } else {
                html += "<br>";
                ++i;
            }
            continue;
        }
        if (c == '@' && atWordStart(i)) {
            // Trailing dots are given back to the text: in "@film." the name is "film" and the dot
            // follows the link.
            std::size_t end = i + 1;
            while (end < text.size() && isNameChar(text[end])) ++end;
            while (end > i + 1 && text[end - 1] == '.') --end;
            std::size_t hostEnd = end;
            if (hostEnd < text.size() && text[hostEnd] == '@') {
                ++hostEnd;
                while (hostEnd < text.size() && isHostChar(text[hostEnd])) ++hostEnd;
                while (hostEnd > end + 1 && text[hostEnd - 1] == '.') --hostEnd;
                // With nothing usable after the second "@", the token ends at the name and that
                // "@" stays in the text.
                if (hostEnd == end + 1) hostEnd = end;
            }
            // The lookup goes by name alone. The host just decides how much text the link
            // replaces. An unknown name falls through, and its "@" is written as plain text.
            auto mentioned = end > i + 1 ? userByName(text.substr(i + 1, end - i - 1)) : std::nullopt;
            if (mentioned) {
                auto url = accountUrl(*mentioned);
                html += "<span class=\"h-card\" translate=\"no\"><a href=\"" + htmlEscape(url) +
                        "\" class=\"u-url mention\">@<span>" + htmlEscape(mentioned->username) + "</span></a></span>";
                // Each occurrence gets its link, but the list names a user once.
                if (seenMentions.insert(mentioned->username).second)
                    out.mentions.push_back({{"id", accounts_.idOf(mentioned->id)}, {"username", mentioned->username},
                                            {"url", url}, {"acct", acct(*mentioned)}});
                i = hostEnd;
                continue;
            }
        }
        if (c == '#' && atWordStart(i)) {
            std::size_t end = i + 1;
            while (end < text.size() && isTagChar(static_cast<unsigned char>(text[end]))) ++end;
            if (end > i + 1) {
                auto written = text.substr(i + 1, end - i - 1);
                // "#SunSet" is shown as written, while its link and its list entry use "sunset".
                // Spellings that differ in case thus count as one tag. A lone "#" stays plain
                // text.
                auto name = lowerAscii(written);
                auto url = base_ + "/tags/" + percentEncode(name);
                html += "<a href=\"" + htmlEscape(url) + "\" class=\"mention hashtag\" rel=\"tag\">#<span>" +
                        htmlEscape(written) + "</span></a>";
                if (seenTags.insert(name).second) out.tags.push_back({{"name", name}, {"url", url}});
                i = end;
                continue;
            }
        }
        if ((text.compare(i, 8, "https://") == 0 || text.compare(i, 7, "http://") == 0) && atWordStart(i)) {
            // The address runs up to the next space or line break, so punctuation directly behind
            // it becomes part of the link.
            std::size_t end = text.find_first_of(" \n", i);
            if (end == std::string::npos) end = text.size();
            auto url = text.substr(i, end - i);
            auto scheme = url.substr(0, url.find("//") + 2);
            auto rest = url.substr(scheme.size());
            html += "<a href=\"" + htmlEscape(url) + "\" target=\"_blank\" rel=\"nofollow noopener noreferrer\" translate=\"no\">"
                    "<span class=\"invisible\">" + htmlEscape(scheme) + "</span>";
            // The tail is hidden, not dropped, so the text of the link still adds up to the full
            // address. Of "photos.example.org/albums/2026/light-and-shadow-in-the-old-town" the
            // first 30 characters, up to "2026", are shown.
            if (rest.size() > kShownLinkLength)
                html += "<span class=\"ellipsis\">" + htmlEscape(rest.substr(0, kShownLinkLength)) +
                        "</span><span class=\"invisible\">" + htmlEscape(rest.substr(kShownLinkLength)) + "</span></a>";
            else
                html += "<span class=\"\">" + htmlEscape(rest) + "</span></a>";
            i = end;
            continue;
        }
        if (c == ':') {
            bool matched = false;
            for (const char* code : kEmojiCodes) {
                // The code stays in the HTML as text, and the emoji list tells the client which
                // image to put there. An unknown code matches nothing, so its colon is written
                // like any other character.
                std::string token = std::string(":") + code + ":";
                if (text.compare(i, token.size(), token) == 0) {
                    html += token;
                    if (seenEmoji.insert(code).second) out.emojis.push_back(emoji(code));
                    i += token.size();
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
        }
        // A multi-byte UTF-8 character passes through here one byte at a time, so htmlEscape has
        // to leave such bytes unchanged.
        html += htmlEscape(std::string_view(&text[i], 1));
        ++i;
    }
    out.html = html + "</p>";
    return out;
}

// The website goes on a line of its own, which puts it at a word start, as richText requires for a
// link.
std::string Entities::noteHtml(const UserRow& user) {
    std::string text = user.bio;
    if (!user.website.empty()) text += (text.empty() ? "" : "\n") + user.website;
    return richText(text).html;
}

json Entities::account(std::int64_t userId) {
    const auto& row = user(userId);
    return row ? account(*row) : json(nullptr);
}

// The finished JSON is kept per user, so a page with many statuses of one author counts followers
// and entries once. Changes made afterwards do not show in this object.
json Entities::account(const UserRow& user) {
    if (auto found = accountCache_.find(user.id); found != accountCache_.end()) return found->second;
    return accountCache_[user.id] = accountOf(user);
}

json Entities::accountOf(const UserRow& user) {
    auto id = accounts_.idOf(user.id);
    auto counts = context_.store->counts(user.id);
    auto bits = mix64(static_cast<std::uint64_t>(user.id) ^ timeline_.salt());
    std::string displayName = user.fullName;
    json emojis = json::array();
    // The followed remote user of the fixtures gets an emoji in the display name, so clients meet
    // one outside of status text too. Without that fixture the comparison is against user 0.
    if (timeline_.fixtures().value("remote_followed", json::object()).value("user", std::int64_t(0)) == user.id) {
        displayName += " :halvane:";
        emojis.push_back(emoji("halvane"));
    }
    auto lastStatus = timeline_.lastEntryTime(user.id);
    // Picks a midnight in UTC between 100 and 2099 days before today. A remainder of 5 gives 105
    // days. The offset is fixed per user, so the date moves along with the clock.
    auto created = (context_.now() / 86400 - 100 - static_cast<std::int64_t>(bits % 2000)) * 86400;
    json result = {{"id", id},
                   {"username", user.username},
                   {"acct", acct(user)},
                   {"display_name", displayName},
                   {"locked", user.isPrivate},
                   {"bot", false},
                   {"discoverable", !user.isPrivate},
                   {"group", false},
                   {"created_at", isoTime(created)},
                   {"note", noteHtml(user)},
                   {"url", accountUrl(user)},
                   {"avatar", base_ + "/system/accounts/avatars/" + id + "/original.jpg"},
                   {"avatar_static", base_ + "/system/accounts/avatars/" + id + "/original.jpg"},
                   {"header", base_ + "/system/accounts/headers/" + id + "/original.jpg"},
                   {"header_static", base_ + "/system/accounts/headers/" + id + "/original.jpg"},
                   {"followers_count", counts.followedBy},
                   {"following_count", counts.follows},
                   {"statuses_count", timeline_.entryCount(user.id)},
                   {"last_status_at", lastStatus ? json(dateOnly(*lastStatus)) : json(nullptr)},
                   {"emojis", emojis},
                   {"fields", json::array()}};
    if (!user.website.empty()) {
        auto link = richText(user.website).html;  // "<p>…</p>": a field holds the link alone
        // Cuts the 3 characters of "<p>" and the 4 of "</p>", hence 7 in all. This relies on
        // richText wrapping a one-line text in a single paragraph.
        result["fields"].push_back({{"name", "Website"}, {"value", link.substr(3, link.size() - 7)}, {"verified_at", nullptr}});
    }
    return result;
}

// A boost follows the entry it points to, through the recursive call. A post also needs its photo
// to exist and not be deleted, as the entry can outlast it. The last step asks the store whether
// the viewer may see the author.
bool Entities::canSee(const Entry& entry, std::int64_t viewer) {
    const auto& author = user(entry.account);
    if (!author) return false;
    if (entry.kind == EntryKind::Boost) {
        auto target = timeline_.entry(entry.ref);
        return target && canSee(*target, viewer);
    }
    if (entry.kind == EntryKind::Post) {
        auto media = timeline_.postMedia(entry.ref);
        if (!media || media->deleted) return false;
    }
    return context_.store->canView(viewer, *author);
}

// Callers must expect null for an entry that is hidden or gone. canSee has already proved that the
// boosted entry and its author exist, which is why both are used below without another check.
json Entities::status(const Entry& entry, std::int64_t viewer) {
    if (!canSee(entry, viewer)) return nullptr;
    if (entry.kind != EntryKind::Boost) return ownStatus(entry, viewer);
    auto target = timeline_.entry(entry.ref);
    auto inner = ownStatus(*target, viewer);
    // Starting from a copy gives the wrapper each key that a status has. The lines below replace
    // what belongs to the boost itself and empty the text, media and counts, which the client
    // reads from "reblog".
    json wrapper = inner;
    wrapper["id"] = statusId(entry);
    wrapper["created_at"] = isoTime(entry.createdTime);
    wrapper["account"] = account(entry.account);
    wrapper["content"] = "";
    wrapper["spoiler_text"] = "";
    wrapper["sensitive"] = false;
    wrapper["media_attachments"] = json::array();
    wrapper["mentions"] = json::array();
    wrapper["tags"] = json::array();
    wrapper["emojis"] = json::array();
    wrapper["in_reply_to_id"] = nullptr;
    wrapper["in_reply_to_account_id"] = nullptr;
    wrapper["replies_count"] = 0;
    wrapper["reblogs_count"] = 0;
    wrapper["favourites_count"] = 0;
    wrapper["reblogged"] = entry.account == viewer;
    const auto& booster = user(entry.account);
    wrapper["uri"] = accountUrl(*booster) + "/" + statusId(entry) + "/activity";
    wrapper["url"] = nullptr;
    wrapper["reblog"] = inner;
    return wrapper;
}

// Expects an entry that has passed canSee, since the author is used without a check. Boosts do not
// come here: status hands over the entry behind them.
json Entities::ownStatus(const Entry& entry, std::int64_t viewer) {
    auto& store = *context_.store;
    const auto& author = *user(entry.account);
    auto id = statusId(entry);
    std::string text = entry.text, spoiler;
    bool sensitive = false;
    json media = json::array();
    json inReplyTo = nullptr, inReplyToAccount = nullptr;
    std::int64_t favourites = 0;
    bool favourited = false;
    // Posts take their text from the photo's caption and their likes from the photo service, keyed
    // by photo number. The other kinds count in m_favourites, keyed by entry number.
    if (entry.kind == EntryKind::Post) {
        auto row = timeline_.postMedia(entry.ref).value_or(PostMedia{});
        auto look = timeline_.look(entry.ref);
        text = row.caption.value_or("");
        // Adds one sample of each thing that richText handles: characters to escape, a blank line,
        // a mention with a host, tags in mixed case, both emoji codes and a link long enough to be
        // shortened.
        if (look == PostLook::RichText) {
            auto remote = user(timeline_.fixtures().value("remote_followed", json::object()).value("user", std::int64_t(0)));
            text += "\n\nFish & chips <3 with \"friends\"";
            if (remote) text += " and @" + remote->username + "@" + timeline_.remoteHost(remote->id);
            text += " #SunSet #GoldenHour :halvane: :film_roll:\nhttps://photos.example.org/albums/2026/light-and-shadow-in-the-old-town";
        }
        if (look == PostLook::SpoilerSensitive) {
            // The hash of the photo number picks the warning, so a post keeps the same one on each
            // request.
            spoiler = kSpoilers[mix64(static_cast<std::uint64_t>(entry.ref)) % std::size(kSpoilers)];
            sensitive = true;
        }
        if (look == PostLook::SensitiveOnly) sensitive = true;
        media = attachments(entry, row, look);
        favourites = store.likeCount(entry.ref);
        favourited = store.hasLiked(entry.ref, viewer);
    } else {
        if (entry.kind == EntryKind::Reply) {
            text = timeline_.comment(entry.ref).value_or(CommentText{}).text;
            // If the parent entry is missing, both reply fields stay null and the reply reads like
            // a status of its own.
            if (auto parent = timeline_.entry(entry.inReplyTo)) {
                inReplyTo = statusId(*parent);
                inReplyToAccount = accounts_.idOf(parent->account);
            }
        }
        auto& db = store.database();
        auto count = db.prepare("SELECT COUNT(*) FROM m_favourites WHERE ord = ?");
        count.bind(1, entry.ord);
        if (count.step()) favourites = count.integer(0);
        auto mine = db.prepare("SELECT 1 FROM m_favourites WHERE ord = ? AND user = ?");
        mine.bind(1, entry.ord).bind(2, viewer);
        // The query yields a row if this viewer has marked the entry, so the result of the step is
        // the answer.
        favourited = mine.step();
    }
    auto rich = richText(text);
    auto host = timeline_.remoteHost(author.id);
    auto url = accountUrl(author) + "/" + id;
    return {{"id", id},
            {"created_at", isoTime(entry.createdTime)},
            {"in_reply_to_id", inReplyTo},
            {"in_reply_to_account_id", inReplyToAccount},
            {"sensitive", sensitive},
            {"spoiler_text", spoiler},
            {"visibility", author.isPrivate ? "private" : "public"},
            {"language", "en"},
            {"uri", host.empty() ? base_ + "/users/" + author.username + "/statuses/" + id
                                 : "https://" + host + "/users/" + author.username + "/statuses/" + id},
            {"url", url},
            {"replies_count", timeline_.replyCount(entry.ord)},
            {"reblogs_count", timeline_.boostCount(entry.ord)},
            {"favourites_count", favourites},
            {"favourited", favourited},
            {"reblogged", false},
            {"muted", false},
            {"bookmarked", false},
            {"content", rich.html},
            {"reblog", nullptr},
            {"account", account(author)},
            {"media_attachments", media},
            {"mentions", rich.mentions},
            {"tags", rich.tags},
            {"emojis", rich.emojis},
            {"card", nullptr},
            {"poll", nullptr},
            {"edited_at", nullptr}};
}

// The size follows from the attachment id alone, so the metadata and the proportions of the
// blurhash agree without a stored size.
std::pair<int, int> Entities::pictureSize(const std::string& attachmentId) {
    return kPictureSizes[hashKey(attachmentId) % std::size(kPictureSizes)];
}

// The lock is released while the hash is computed, so a slow picture does not hold up other
// threads. Two threads may compute the same one, and the later just stores it again. The width
// must not be zero, as it divides the height.
std::string Entities::blurhashOf(const std::string& attachmentId, int width, int height) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> cache;
    {
        std::lock_guard guard(mutex);
        if (auto found = cache.find(attachmentId); found != cache.end()) return found->second;
    }
    // A thumbnail 20 pixels wide is enough for a blur. 640 × 800 gives 20 × 25, and 640 × 427
    // gives 20 × 13. The lower bound of 1 keeps a very flat picture from having no rows.
    int w = 20, h = std::max(1, 20 * height / width);
    auto hash = blurhash(generatePixels(w, h, hashKey(attachmentId)), w, h);
    std::lock_guard guard(mutex);
    // Bounds the memory by dropping the whole cache. Lost hashes are computed again on demand.
    if (cache.size() > 100000) cache.clear();
    return cache[attachmentId] = hash;
}

// Fills in the fields that every type shares, then those of the given type. A name that matches no
// branch is treated as an unknown file, with a remote address and no preview, metadata or
// blurhash.
json Entities::attachment(const std::string& id, const std::string& type, std::uint64_t bits) {
    auto files = base_ + "/system/media_attachments/files/" + id + "/";
    // Two in five attachments get an alt text and the rest have null. The shift picks the text
    // from higher bits than those at the bottom of the number.
    json description = bits % 5 < 2 ? json(kAltTexts[(bits >> 8) % std::size(kAltTexts)]) : json(nullptr);
    json result = {{"id", id}, {"type", type}, {"remote_url", nullptr}, {"preview_remote_url", nullptr},
                   {"text_url", nullptr}, {"description", description}};
    if (type == "image") {
        auto [w, h] = pictureSize(id);
        result["url"] = files + "original.jpg";
        result["preview_url"] = files + "small.jpg";
        result["meta"] = {{"original", sizeJson(w, h)}, {"small", sizeJson(w / 2, h / 2)}, {"focus", {{"x", 0.0}, {"y", 0.0}}}};
        result["blurhash"] = blurhashOf(id, w, h);
    } else if (type == "video" || type == "gifv") {
        int size = type == "video" ? 640 : 480;
        result["url"] = files + (type == "video" ? "original.mp4" : "small.mp4");
        result["preview_url"] = files + "small.jpg";
        auto original = sizeJson(size, size);
        original["frame_rate"] = "25/1";
        original["duration"] = 3.0;
        original["bitrate"] = 180000;
        // The video itself is square, 640 or 480 pixels, but its preview and blurhash take the
        // picture size that goes with the id. "small" can therefore have another aspect than
        // "original".
        auto [w, h] = pictureSize(id);
        result["meta"] = {{"length", "0:00:03.00"}, {"duration", 3.0}, {"fps", 25}, {"size", original["size"]},
                          {"width", size}, {"height", size}, {"aspect", 1.0},
                          {"original", original}, {"small", sizeJson(w / 2, h / 2)}};
        result["blurhash"] = blurhashOf(id, w, h);
    } else if (type == "audio") {
        result["url"] = files + "original.wav";
        result["preview_url"] = files + "original.wav";  // a sound has no picture: the servers send the sound again
        result["meta"] = {{"length", "0:00:01.00"}, {"duration", 1.0}, {"original", {{"duration", 1.0}, {"bitrate", 128000}}}};
        result["blurhash"] = nullptr;
    } else {
        result["url"] = files + "original.bin";
        result["preview_url"] = nullptr;
        result["remote_url"] = "https://files.remote.example/media/" + id + ".heic";
        result["meta"] = nullptr;
        result["blurhash"] = nullptr;
    }
    return result;
}

json Entities::attachments(const Entry& entry, const PostMedia& media, PostLook look) {
    auto salt = timeline_.salt();
    auto seq = entry.ref;
    // Eight numbers are set aside per photo, so neighbouring photos do not share inputs: photo 5
    // has 40 to 47 and photo 6 starts at 48, before the constants are added. The lists below hold
    // at most four items.
    auto bits = [&](int index) { return mix64(static_cast<std::uint64_t>(seq) * 8 + index + salt + 77); };
    std::vector<std::string> types;
    const std::string first = media.isVideo ? "video" : "image";
    bool fixture = timeline_.fixtures().value("multi_media", json::object()).value("seq", std::int64_t(0)) == seq;
    switch (look) {
        case PostLook::MultiMedia:
            // The named fixture has a fixed mix of types that tests can count on. Other posts get
            // 2 + (0 to 2) images, and the first is swapped for a video when the photo is one.
            if (fixture) types = {first, "image", "video", "gifv"};
            else types.assign(2 + bits(0) % 3, "image"), types[0] = first;
            break;
        case PostLook::AudioOnly: types = {"audio"}; break;
        case PostLook::AudioAndUnknown: types = {"audio", "unknown", first}; break;
        // A real video keeps its type, so a post with this look turns into a gifv if it was a
        // picture.
        case PostLook::Gifv: types = {media.isVideo ? "video" : "gifv"}; break;
        case PostLook::UrlNull: types = {first, "image"}; break;
        default: types = {first};
    }
    json list = json::array();
    for (std::size_t i = 0; i < types.size(); ++i) {
        // The id depends on the position in the list, so reordering the types would give the ids
        // to other items.
        auto item = attachment(attachmentIdOf(seq, static_cast<int>(i), salt), types[i], bits(static_cast<int>(i)));
        if (look == PostLook::UrlNull && i == 0) item["url"] = nullptr;  // still being processed
        // The key is removed altogether while the blurhash is set to null, so clients have to cope
        // with both a missing field and a null one.
        if (look == PostLook::MetaMissing) {
            item.erase("meta");
            item["blurhash"] = nullptr;
        }
        list.push_back(item);
    }
    return list;
}

json Entities::relationship(std::int64_t viewer, std::int64_t target) {
    auto& store = *context_.store;
    // Outgoing is the viewer's side and incoming the target's. Follows and requests are two values
    // of the same status, so "following" and "requested" cannot both be true.
    auto outgoing = store.outgoingStatus(viewer, target);
    auto incoming = store.outgoingStatus(target, viewer);
    // Blocking is simulated for one pair: the timeline's blocker against the demo user. Any other
    // pair gets false.
    bool blockedBy = target == timeline_.blocker() && viewer == context_.demoUserId;
    return {{"id", accounts_.idOf(target)},
            {"following", outgoing == kFollows},
            {"showing_reblogs", outgoing == kFollows},
            {"notifying", false},
            {"languages", nullptr},
            {"followed_by", incoming == kFollows},
            {"blocking", false},
            {"blocked_by", blockedBy},
            {"muting", false},
            {"muting_notifications", false},
            {"requested", outgoing == kRequested},
            {"requested_by", incoming == kRequested},
            {"domain_blocking", false},
            {"endorsed", false},
            {"note", ""}};
}

}  // namespace halvane::photoservice::mastodon
