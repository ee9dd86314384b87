// The Mastodon-compatible entities read into the app's records, one fixture per shape that trips
// readers up.
#include "service/mastodon/Entities.h"

#include "service/mastodon/IdOrder.h"
#include "service/mastodon/Timestamp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvane::mastodon {
namespace {

using nlohmann::json;

// The user name is the acct up to the '@'; without one, find returns npos and substr takes the
// whole text. The two avatars differ in their ending, .gif and .png, so a test can tell which one
// was read.
json account(const std::string& id, const std::string& acct) {
    return {{"id", id},
            {"username", acct.substr(0, acct.find('@'))},
            {"acct", acct},
            {"display_name", "Name " + id},
            {"avatar", "https://s.example/a/" + id + ".gif"},
            {"avatar_static", "https://s.example/a/" + id + ".png"},
            {"note", "<p>Bio of " + id + "</p>"}};
}

// The two files have different sizes, so swapping original and small would show up in the
// expectations.
json image(const std::string& id) {
    return {{"id", id},
            {"type", "image"},
            {"url", "https://s.example/m/" + id + ".jpg"},
            {"preview_url", "https://s.example/m/" + id + "-small.jpg"},
            {"meta", {{"original", {{"width", 1080}, {"height", 1350}}}, {"small", {{"width", 400}, {"height", 500}}}}},
            {"description", "Alt of " + id},
            {"blurhash", "LEHV6nWB2yk8"}};
}

// A complete post with harmless defaults. Tests copy it and overwrite just the fields they are
// about, so changing a default here can change what several tests prove.
json status(const std::string& id, json media = json::array()) {
    return {{"id", id},
            {"created_at", "2024-05-01T12:00:00.000Z"},
            {"account", account("7", "ana")},
            {"content", "<p>Hello</p>"},
            {"spoiler_text", ""},
            {"sensitive", false},
            {"url", "https://s.example/@ana/" + id},
            {"media_attachments", media},
            {"mentions", json::array()},
            {"tags", json::array()},
            {"emojis", json::array()},
            {"favourites_count", 3},
            {"replies_count", 2},
            {"favourited", true},
            {"reblog", nullptr}};
}

TEST(Entities, APostReadsItsFieldsAndItsImagesSizes) {
    const PostRecord post = postFrom(status("110", {image("m1")}));
    EXPECT_EQ(post.id, "110");
    EXPECT_EQ(post.entryID, "110");
    // The fixture writes the time with ".000" and this text without it; both must give the same
    // instant.
    EXPECT_EQ(post.createdMs, *Timestamp::fromIso8601("2024-05-01T12:00:00Z"));
    EXPECT_EQ(post.author.id, "7");
    EXPECT_EQ(post.author.acct, "ana");
    EXPECT_EQ(post.author.avatarURL, "https://s.example/a/7.png");
    // The fixture's bio is a paragraph of HTML, and the record holds its plain text.
    EXPECT_EQ(post.author.bio, "Bio of 7");
    EXPECT_EQ(post.text, "Hello");
    EXPECT_EQ(post.link, "https://s.example/@ana/110");
    EXPECT_EQ(post.likes, 3);
    EXPECT_EQ(post.replies, 2);
    EXPECT_EQ(post.likedByMe, true);
    EXPECT_FALSE(post.boostedBy);
    ASSERT_EQ(post.media.size(), 1u);
    const MediaItem& item = post.media[0];
    EXPECT_EQ(item.kind, MediaItem::Kind::Image);
    EXPECT_EQ(item.full, (MediaFile{"https://s.example/m/m1.jpg", 1080, 1350}));
    EXPECT_EQ(item.preview, (MediaFile{"https://s.example/m/m1-small.jpg", 400, 500}));
    // The entity offers one small file, which serves as both preview and thumbnail.
    EXPECT_EQ(item.thumbnail, item.preview);
    EXPECT_EQ(item.altText, "Alt of m1");
    EXPECT_EQ(item.blurhash, "LEHV6nWB2yk8");
    EXPECT_TRUE(hasPicture(post));
}

// Two ids have to be kept apart. The wrapper's "120" places the entry in the feed, while the inner
// "100" is the post itself. Mixing them up would order the feed by the wrong id or name the wrong
// post.
TEST(Entities, ABoostIsTheBoostedPostUnderTheBoostsOwnEntryIdAndBooster) {
    json wrapper = status("120");
    wrapper["account"] = account("9", "bob@other.example");
    wrapper["created_at"] = "2024-06-01T00:00:00Z";
    wrapper["reblog"] = status("100", {image("m1")});
    const PostRecord post = postFrom(wrapper);
    EXPECT_EQ(post.id, "100");
    EXPECT_EQ(post.entryID, "120");
    EXPECT_EQ(post.author.id, "7");
    ASSERT_TRUE(post.boostedBy);
    EXPECT_EQ(post.boostedBy->id, "9");
    EXPECT_EQ(post.boostedBy->acct, "bob@other.example");
    EXPECT_EQ(post.boostedBy->userName, "bob");
    // The photo keeps its own date; the feed orders the entry by its id.
    EXPECT_EQ(post.createdMs, *Timestamp::fromIso8601("2024-05-01T12:00:00Z"));
    EXPECT_EQ(post.media.size(), 1u);
}

// The ids have 19 and 18 digits. Compared as plain text, "999999999999999999" would win because 9
// is above 1, so the order has to take length into account. The dates point the other way, 2020
// against 2024, which shows that neither date nor text order can replace the id order.
TEST(Entities, APostDeliveredLateIsNewerByItsIdThoughOlderByItsDate) {
    json late = status("1000000000000000002", {image("m2")});
    late["created_at"] = "2020-01-01T00:00:00Z";
    const PostRecord older = postFrom(status("999999999999999999", {image("m1")}));
    const PostRecord arrived = postFrom(late);
    EXPECT_LT(arrived.createdMs, older.createdMs);
    EXPECT_TRUE(IdOrder::isNewer(arrived.entryID, older.entryID));
}

// Every attachment keeps its place in the list, even one with an unfamiliar type such as
// "document", so the indices below match the order in which the fixtures are passed. Videos, gifv,
// sounds and unknown files have their address in playable, while images use full.
TEST(Entities, MediaOfEveryKindAndShape) {
    json video = {{"type", "video"},
                  {"url", "https://s.example/v.mp4"},
                  {"preview_url", "https://s.example/v.jpg"},
                  {"meta", {{"original", {{"width", 640}, {"height", 360}}}}}};
    json gifv = {{"type", "gifv"}, {"url", "https://s.example/g.mp4"}, {"preview_url", "https://s.example/g.jpg"}};
    json processing = {{"type", "image"}, {"url", nullptr}, {"preview_url", "https://s.example/p-small.jpg"}};
    json noMeta = {{"type", "image"}, {"url", "https://s.example/n.jpg"}, {"preview_url", "https://s.example/n-s.jpg"}};
    json audio = {{"type", "audio"}, {"url", nullptr}, {"preview_url", "https://s.example/a.mp3"}};
    json unknown = {{"type", "unknown"}, {"url", nullptr}, {"remote_url", "https://far.example/x.bin"}, {"preview_url", nullptr}};
    json document = {{"type", "document"}, {"url", "https://s.example/d.pdf"}};
    const PostRecord post = postFrom(status("1", {video, gifv, processing, noMeta, audio, unknown, document}));
    ASSERT_EQ(post.media.size(), 7u);
    const auto& m = post.media;

    EXPECT_EQ(m[0].kind, MediaItem::Kind::Video);
    EXPECT_EQ(m[0].playable, (MediaFile{"https://s.example/v.mp4", 640, 360}));
    EXPECT_EQ(m[0].preview->url, "https://s.example/v.jpg");

    EXPECT_EQ(m[1].kind, MediaItem::Kind::Gifv);
    EXPECT_EQ(m[1].playable->url, "https://s.example/g.mp4");

    // url null while the server processes it: the preview stands in.
    EXPECT_EQ(m[2].full, (MediaFile{"https://s.example/p-small.jpg", 0, 0}));
    EXPECT_EQ(m[2].preview, m[2].full);

    // No meta: the sizes are unknown (0), the files are there.
    EXPECT_EQ(m[3].full, (MediaFile{"https://s.example/n.jpg", 0, 0}));
    EXPECT_EQ(m[3].preview, (MediaFile{"https://s.example/n-s.jpg", 0, 0}));

    // A sound's preview_url is the sound: no still.
    EXPECT_EQ(m[4].kind, MediaItem::Kind::Audio);
    EXPECT_FALSE(m[4].preview);
    // The url is null here, so the address is taken from preview_url.
    EXPECT_EQ(m[4].playable->url, "https://s.example/a.mp3");

    EXPECT_EQ(m[5].kind, MediaItem::Kind::Unknown);
    // With url null as well, the file on its home server, remote_url, is used.
    EXPECT_EQ(m[5].playable->url, "https://far.example/x.bin");
    EXPECT_FALSE(m[5].preview);
    EXPECT_EQ(m[6].kind, MediaItem::Kind::Unknown);
}

// A picture needs both a fitting kind and a still to show. The video without preview_url fails on
// the still, the sound on its kind although it has a preview_url. One fitting attachment is
// enough, wherever it stands in the list.
TEST(Entities, OnlyImagesVideosAndGifvWithAStillArePictures) {
    json audio = {{"type", "audio"}, {"url", "https://s.example/a.mp3"}, {"preview_url", "https://s.example/a.mp3"}};
    json unknown = {{"type", "unknown"}, {"remote_url", "https://far.example/x"}};
    json stillless = {{"type", "video"}, {"url", "https://s.example/v.mp4"}, {"preview_url", nullptr}};
    EXPECT_FALSE(hasPicture(postFrom(status("1"))));
    EXPECT_FALSE(hasPicture(postFrom(status("2", {audio, unknown}))));
    EXPECT_FALSE(hasPicture(postFrom(status("3", {stillless}))));
    EXPECT_TRUE(hasPicture(postFrom(status("4", {audio, image("m")}))));
}

// The mention is matched to its entry in mentions by address, which gives the id "42" that the
// HTML doesn't contain. The tag's text stays "#cats" as written, while its target takes the
// spelling "Cats" from tags.
TEST(Entities, SpoilerSensitiveMentionsTagsAndEmoji) {
    json post = status("5", {image("m")});
    post["spoiler_text"] = "Spiders & more";  // plain text, not HTML
    post["sensitive"] = true;
    post["content"] =
        "<p><span class=\"h-card\"><a href=\"https://far.example/@zoe\" class=\"u-url mention\">@<span>zoe</span></a></span> "
        "look <a href=\"https://s.example/tags/Cats\" class=\"mention hashtag\" rel=\"tag\">#<span>cats</span></a> :blobcat:</p>";
    post["mentions"] = json::array({{{"id", "42"}, {"username", "zoe"}, {"acct", "zoe@far.example"}, {"url", "https://far.example/@zoe"}}});
    post["tags"] = json::array({{{"name", "Cats"}, {"url", "https://s.example/tags/Cats"}}});
    post["emojis"] = json::array({{{"shortcode", "blobcat"}, {"static_url", "https://s.example/e/blobcat.png"}}});
    const PostRecord read = postFrom(post);
    EXPECT_EQ(read.spoiler, "Spiders & more");
    EXPECT_TRUE(read.sensitive);
    EXPECT_EQ(read.text, "@zoe look #cats :blobcat:");
    // The emoji gets no span here: its shortcode stays in the text and only the mention and the
    // tag are counted.
    ASSERT_EQ(read.spans.size(), 2u);
    EXPECT_EQ(read.spans[0].kind, TextSpan::Kind::Mention);
    EXPECT_EQ(read.spans[0].target, "42");  // the remote account's id on this server
    // Begin and end are byte offsets into the text, with end one past the last byte, so the
    // difference is the length.
    EXPECT_EQ(read.text.substr(read.spans[0].begin, read.spans[0].end - read.spans[0].begin), "@zoe");
    EXPECT_EQ(read.spans[1].kind, TextSpan::Kind::Tag);
    EXPECT_EQ(read.spans[1].target, "Cats");
}

// Callers can rely on one record per entry, in the same order, and must test for an empty id
// before using one. A boost whose inner post has no id is emptied too, although its wrapper has
// the id "9".
TEST(Entities, EntriesThatAreNoPostsKeepTheirPlaceAsEmptyRecords) {
    json boostOfNothing = status("9");
    boostOfNothing["reblog"] = json{{"id", nullptr}};
    const auto posts = postsFrom(json::array({status("1", {image("m")}), 7, json::object(), boostOfNothing}));
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts[0].id, "1");
    EXPECT_TRUE(posts[1].id.empty());
    EXPECT_TRUE(posts[2].id.empty());
    EXPECT_TRUE(posts[3].id.empty());
    EXPECT_TRUE(postsFrom(json::object()).empty());
    // Pixelfed's numeric ids read as texts.
    EXPECT_EQ(postFrom(json{{"id", 123456789012345678LL}}).id, "123456789012345678");
}

// The wanted id is not the first entry in the array or the keyed object, so taking the first
// relationship found would fail. A list without the id, or an answer of another type, gives no
// result instead of a default.
TEST(Entities, RelationshipsAsAnArrayAsPixelfedsKeyedObjectOrAlone) {
    const json requested = {{"id", "5"}, {"following", false}, {"requested", true}, {"followed_by", true}};
    const json other = {{"id", "6"}, {"following", true}};
    for (const json& answer : {json::array({other, requested}), json{{"0", other}, {"1", requested}}, requested}) {
        const auto found = relationshipIn(answer, "5");
        ASSERT_TRUE(found) << answer.dump();
        EXPECT_EQ(found->outgoing, FollowState::Requested);
        EXPECT_EQ(found->incoming, FollowState::Follows);
    }
    EXPECT_FALSE(relationshipIn(json::array({other}), "5"));
    EXPECT_FALSE(relationshipIn(json("no"), "5"));
    EXPECT_EQ(relationshipFrom(other).outgoing, FollowState::Follows);
    // Fields that are missing from a relationship count as false, so an empty object reads as None
    // and not as unknown.
    EXPECT_EQ(relationshipFrom(json::object()).outgoing, FollowState::None);
}

// The comments are sorted by id, so 20, 40, 30 becomes 20, 30, 40. Ancestors are left out, and an
// entry that is no post is dropped here, unlike in postsFrom, where it would keep its place.
TEST(Entities, CommentsAreTheContextsDescendantsOldestFirst) {
    // A thread walk: a reply to the first reply comes before the second reply, though it is newer.
    const json context = {{"ancestors", json::array({status("1")})},
                          {"descendants", json::array({status("20"), status("40"), status("30"), json("x")})}};
    const auto comments = commentsFrom(context);
    ASSERT_EQ(comments.size(), 3u);
    EXPECT_EQ(comments[0].id, "20");
    EXPECT_EQ(comments[1].id, "30");
    EXPECT_EQ(comments[2].id, "40");
    EXPECT_EQ(comments[0].text, "Hello");
    EXPECT_TRUE(commentsFrom(json::array()).empty());
}

TEST(Entities, AnAccountsDetailsAndCounts) {
    json a = account("3", "cy@far.example");
    a["locked"] = true;
    a["statuses_count"] = 12;
    // Given as text on purpose: counts are read from strings as well as from numbers.
    a["followers_count"] = "34";
    a["following_count"] = 5;
    a["display_name"] = "Cy :wave:";
    a["emojis"] = json::array({{{"shortcode", "wave"}, {"static_url", "https://s.example/e/wave.png"}}});
    const AccountInfo info = accountInfoFrom(a);
    EXPECT_EQ(info.userName, "cy");
    EXPECT_EQ(info.acct, "cy@far.example");
    EXPECT_EQ(info.displayName, "Cy :wave:");
    EXPECT_TRUE(info.locked);
    EXPECT_EQ(info.posts, 12);
    EXPECT_EQ(info.followers, 34);
    EXPECT_EQ(info.following, 5);
    // Without the still avatar the reader falls back to the other one, which may be animated.
    a.erase("avatar_static");
    EXPECT_EQ(accountFrom(a).avatarURL, "https://s.example/a/3.gif");
}

}  // namespace
}  // namespace halvane::mastodon
