/*
 * Turns posts with mixed media into Photo objects and checks what they show, how a stream treats
 * them and how they survive storage. A PostRecord enters through Photo::fromPost, directly or by
 * way of PhotoStream::loadPhotosFromPosts. The resulting photos are added to a User, which is
 * written as JSON and read back along two routes, one working on the text and one on parsed JSON.
 * Both routes have to give the same users, and records that lack the post members have to load
 * with defaults and keep their old shape.
 */
#include "model/Photo.h"

#include "model/ModelFixtures.h"
#include "model/PhotoEvent.h"
#include "model/PhotoStream.h"
#include "model/User.h"
#include "service/SafeJson.h"
#include "service/v1/WireRecords.h"
#include "support/PostFixtures.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Json = nlohmann::json;

namespace {

// Builds a boosted, sensitive post with five attachments, of which three can be shown: two images
// and a gifv. The audio item sits between the images and the unknown item comes last, so a photo
// that merely took the first three attachments would fail the index checks.
PostRecord albumPost() {
    PostRecord post = mastodonPost("1090", 1.7e12,
                                   {imageItem("http://m.test/1s.jpg", "http://m.test/1.jpg", SAMPLE_BLURHASH, "A red boat"),
                                    MediaItem{MediaItem::Kind::Audio, std::nullopt, mediaFile("http://m.test/a.mp3"),
                                              std::nullopt, mediaFile("http://m.test/a.mp3"), "", ""},
                                    imageItem("http://m.test/2s.jpg", ""),  // url null: the preview stands in
                                    playableItem(MediaItem::Kind::Gifv, "http://m.test/3s.jpg", "http://m.test/3.mp4"),
                                    MediaItem{MediaItem::Kind::Unknown, std::nullopt, mediaFile("http://m.test/x.bin"),
                                              std::nullopt, std::nullopt, "", ""}});
    // The entry id differs from the post id 1090 on purpose: paging has to go by the entry in the
    // timeline, while the post keeps its own id.
    post.entryID = "1100";
    post.author = account("42", "anna", "anna@elsewhere.test");
    // Author 42 and booster 7 are different accounts, so a test can tell which of them a method
    // answers with.
    post.boostedBy = account("7", "bob");
    post.spoiler = "Boats ahead";
    // Sensitive makes the photo start hidden; the spoiler above supplies the text of the warning.
    post.sensitive = true;
    return post;
}

// Follows the album through fromPost: five attachments go in, and media 0, 1 and 2 come out as the
// first image, the second image and the gifv, with the skipped kinds leaving no gaps in the
// numbering.
TEST(PostMediaTest, APostKeepsItsPicturesAndVideosAndLeavesSoundsOut) {
    auto photo = Photo::fromPost(albumPost());
    // fromPost can return an empty result, so this has to stop the test before the pointer is
    // used.
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->mediaCount(), 3);
    // The flag describes the first medium, an image here, although the album also holds a gifv.
    EXPECT_FALSE(photo->isVideo);
    // The first medium: a preview with a size, a full picture without one.
    ASSERT_TRUE(photo->thumbnail && photo->lowResolution && photo->standardResolution);
    // The one preview fills both the thumbnail and the low resolution, and 0 by 0 marks a picture
    // whose size the post did not give.
    EXPECT_EQ(*photo->thumbnail, (PhotoImage{"http://m.test/1s.jpg", 400, 300}));
    EXPECT_EQ(*photo->lowResolution, (PhotoImage{"http://m.test/1s.jpg", 400, 300}));
    EXPECT_EQ(*photo->standardResolution, (PhotoImage{"http://m.test/1.jpg", 0, 0}));
    EXPECT_EQ(photo->blurhash, SAMPLE_BLURHASH);
    EXPECT_EQ(photo->altText, "A red boat");

    const PhotoMedium second = photo->medium(1);
    EXPECT_EQ(second.kind, PhotoMedium::Kind::Image);
    ASSERT_TRUE(second.standardResolution);
    EXPECT_EQ(second.standardResolution->url, "http://m.test/2s.jpg");
    // Index 2 is the fourth attachment of the post, since the audio item took no index.
    const PhotoMedium third = photo->medium(2);
    EXPECT_EQ(third.kind, PhotoMedium::Kind::Gifv);
    ASSERT_TRUE(third.video);
    EXPECT_EQ(third.video->url, "http://m.test/3.mp4");
    // For a moving medium the still preview serves as the picture, and the mp4 is kept apart in
    // video.
    EXPECT_EQ(third.standardResolution->url, "http://m.test/3s.jpg");
    EXPECT_EQ(photo->medium(7).standardResolution, photo->standardResolution);  // out of range: the first

    EXPECT_EQ(photo->entryID, "1100");
    // With an entry id present, paging uses 1100 and not the post id 1090.
    EXPECT_EQ(photo->pagingID(), "1100");
    EXPECT_EQ(photo->ownerName(), "anna@elsewhere.test");
    ASSERT_TRUE(photo->boostedBy);
    EXPECT_EQ(photo->boostedBy->id, "7");
    // The stream owner is the booster, 7, while the owner name above is still that of the author.
    EXPECT_EQ(photo->streamOwnerID(), "7");
    EXPECT_TRUE(photo->isHidden());
    EXPECT_EQ(photo->warningText(), "Boats ahead");
}

// A post with no attachments or with sound alone gives an empty result from fromPost, whereas a
// plain video is accepted and marked as a video but not as a gifv.
TEST(PostMediaTest, PostsWithoutAPictureAreNoPhotos) {
    PostRecord none = mastodonPost("1", 1e12, {});
    PostRecord sound = mastodonPost("2", 1e12, {MediaItem{MediaItem::Kind::Audio, std::nullopt,
                                                          mediaFile("http://m.test/a.mp3"), std::nullopt,
                                                          mediaFile("http://m.test/a.mp3"), "", ""}});
    PostRecord video = mastodonPost("3", 1e12, {playableItem(MediaItem::Kind::Video, "http://m.test/v.jpg", "http://m.test/v.mp4")});
    EXPECT_FALSE(Photo::fromPost(none));
    EXPECT_FALSE(Photo::fromPost(sound));
    auto shown = Photo::fromPost(video);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVideo);
    EXPECT_FALSE(shown->isGifv);
    EXPECT_EQ(shown->videoStandardResolution->url, "http://m.test/v.mp4");

    PhotoStream stream;
    // The stream takes the same three posts and has to skip the two that yield no photo instead of
    // storing empty pointers, which leaves the post with id 3 at index 0.
    stream.loadPhotosFromPosts({none, sound, video});
    ASSERT_EQ(stream.getPhotoCount(), 1);
    EXPECT_EQ(stream.getPhotos()[0]->id, "3");
}

// Covers a sensitive post without a spoiler, then counts the notices sent while the viewer
// uncovers it and steps through its two pictures.
TEST(PostMediaTest, ThePlainWarningWithoutASpoilerAndTheStateOfWhatIsShown) {
    PostRecord post = mastodonPost("5", 1e12, {imageItem("http://m.test/a.jpg", ""), imageItem("http://m.test/b.jpg", "")});
    post.sensitive = true;
    auto photo = Photo::fromPost(post);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->warningText(), "Sensitive content");
    int notices = 0;
    auto counting = photo->addEventListener(PhotoEvent::SHOWN_CHANGED, [&] { ++notices; });
    // Revealing twice has to announce one change: that one and the two steps below make the 3
    // notices expected at the end, out of four calls.
    photo->reveal();
    photo->reveal();
    EXPECT_FALSE(photo->isHidden());
    photo->showNextMedium();
    EXPECT_EQ(photo->shownMediumIndex, 1);
    // Stepping on from the last medium wraps round: the index goes 0, 1, 0.
    photo->showNextMedium();
    EXPECT_EQ(photo->shownMediumIndex, 0);
    EXPECT_EQ(notices, 3);
}

// A stream recognises a repeated post by its id, not by its entry id: the boost has entry 950 and
// a booster, but still id 900.
TEST(PostMediaTest, TheSamePostTwiceInAStreamIsOnePhoto) {
    PostRecord original = mastodonPost("900", 1.6e12, {imageItem("http://m.test/a.jpg", "")});
    PostRecord boost = original;
    boost.entryID = "950";
    boost.boostedBy = account("7", "bob");
    PhotoStream stream;
    // addPhoto reports whether the photo was new to the stream, hence true for the original and
    // false for its boost.
    EXPECT_TRUE(stream.addPhoto(Photo::fromPost(original)));
    EXPECT_FALSE(stream.addPhoto(Photo::fromPost(boost)));
    // Of these three posts just 901 is new, so the count goes from 1 to 2. Bulk loading therefore
    // drops duplicates in the same way as addPhoto.
    stream.loadPhotosFromPosts({mastodonPost("901", 1.7e12, {imageItem("http://m.test/b.jpg", "")}), boost, original});
    EXPECT_EQ(stream.getPhotoCount(), 2);
}

// Every member beyond the v1 record survives the stored text, through both readers and both writers.
TEST(PostMediaTest, StoredUsersKeepTheNewMembers) {
    auto user = std::make_shared<User>();
    user->loadUserBasicData("7", "bob", std::nullopt, std::nullopt, "", std::nullopt);
    user->wasLoaded = true;
    auto album = Photo::fromPost(albumPost());
    PostRecord gifv = mastodonPost("1080", 1.6e12, {playableItem(MediaItem::Kind::Gifv, "http://m.test/g.jpg", "http://m.test/g.mp4")});
    // The album is added first and is also the newer one, 1.7e12 against 1.6e12, so the checks by
    // index below find it at 0.
    user->addPhoto(album);
    user->addPhoto(Photo::fromPost(gifv));
    const std::vector<std::shared_ptr<User>> users = {user};

    const std::string text = User::usersToJSONText(users);
    // Comparing parsed values instead of strings leaves the two writers free to differ in key
    // order and spacing.
    EXPECT_EQ(Json::parse(text), Json::parse(safejson::dump(User::usersToJSON(users))));
    // Runs the same checks on the result of the text reader and then on that of the reader of
    // parsed JSON.
    for (const auto& restored : {User::usersFromJSONText(text), User::usersFromJSON(safejson::parse(text))}) {
        ASSERT_EQ(restored.size(), 1u);
        ASSERT_EQ(restored[0]->getPhotoCount(), 2);
        const Photo& a = *restored[0]->getPhotos()[0];
        EXPECT_EQ(a.toJSON(), album->toJSON());
        EXPECT_EQ(a.moreMedia, album->moreMedia);
        EXPECT_EQ(a.boostedBy, album->boostedBy);
        EXPECT_EQ(a.entryID, "1100");
        EXPECT_EQ(a.userAcct, "anna@elsewhere.test");
        EXPECT_EQ(a.spoiler, "Boats ahead");
        EXPECT_TRUE(a.sensitive);
        EXPECT_EQ(a.altText, "A red boat");
        EXPECT_EQ(a.blurhash, SAMPLE_BLURHASH);
        // A restored photo starts covered, so a sensitive one shows its warning again after
        // loading.
        EXPECT_FALSE(a.revealed);
        const Photo& g = *restored[0]->getPhotos()[1];
        // A gifv sets both flags, and medium(0) has to let isGifv win over isVideo when it works
        // out the kind.
        EXPECT_TRUE(g.isVideo && g.isGifv);
        EXPECT_EQ(g.medium(0).kind, PhotoMedium::Kind::Gifv);
    }
}

// A record saved before these members existed reads as it did, and is written back unchanged.
TEST(PostMediaTest, OldRecordsLoadAsBeforeAndKeepTheirShape) {
    Photo v1photo;
    v1photo.load(v1::postFrom(mediaObject("9_1", 1400000000, "video")));
    // The writer leaves out post members that hold nothing, which is what keeps the record of a v1
    // photo in its old shape.
    const Json record = v1photo.toJSON();
    for (const char* key : {"entryID", "userAcct", "isGifv", "blurhash", "altText", "spoiler", "sensitive", "boostedBy", "moreMedia"})
        EXPECT_FALSE(record.contains(key)) << key;

    const std::string old = R"([{"wasLoaded":true,"photos":[{"id":"9_1","isVideo":true,"userID":"1","createdTime":1e12,
        "thumbnail":{"url":"http://t","width":150,"height":150},"videoStandardResolution":{"url":"http://v.mp4","width":1,"height":1}}],
        "type":"User","userID":"1","userName":"old"}])";
    for (const auto& users : {User::usersFromJSONText(old), User::usersFromJSON(safejson::parse(old))}) {
        ASSERT_EQ(users.size(), 1u);
        const Photo& photo = *users[0]->getPhotos()[0];
        EXPECT_EQ(photo.mediaCount(), 1);
        EXPECT_FALSE(photo.isGifv);
        EXPECT_FALSE(photo.isHidden());
        EXPECT_FALSE(photo.boostedBy);
        // Without an entry id paging falls back to the photo id, and without a booster the stream
        // owner is the user who posted.
        EXPECT_EQ(photo.pagingID(), "9_1");
        EXPECT_EQ(photo.streamOwnerID(), "1");
        // The record has no isGifv, so isVideo alone decides the kind.
        EXPECT_EQ(photo.medium(0).kind, PhotoMedium::Kind::Video);
    }
}

// The fast reader agrees with the lenient one on the new members, tidy or mistyped.
TEST(PostMediaTest, BothReadersAgreeOnTheNewMembers) {
    // Each text puts values of the wrong type, nulls, repeated keys or extra nesting into the new
    // members. No expected result is listed, because the reader of parsed JSON serves as the
    // reference for the text reader.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"mistyped", R"([{"userID":"1","photos":[{"id":"a","isVideo":false,"isGifv":true,"sensitive":"1","spoiler":{"x":1},
            "blurhash":7,"boostedBy":"bob","moreMedia":{"kind":"video"}},
            {"id":"b","boostedBy":{"id":5,"userName":["x"]},"moreMedia":[7,null,{"kind":"gifv","thumbnail":{"url":"http://t"},
            "videoStandardResolution":{"url":"http://v"}},{"kind":"image","videoStandardResolution":{"url":"http://v"}}]}]}])"},
        {"nulls and repeats", R"([{"userID":"1","photos":[{"id":"a","boostedBy":{"id":"5"},"boostedBy":null,
            "moreMedia":[{"kind":"image"}],"moreMedia":null,"entryID":null,"userAcct":"x@y"},
            {"id":"b","moreMedia":[[{"kind":"video"}]],"boostedBy":{"id":"9","nested":{"id":"10","deeper":[{"id":"11"}]}}}]}])"},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(User::usersToJSON(User::usersFromJSONText(text)), User::usersToJSON(User::usersFromJSON(safejson::parse(text))));
    }
    // Agreement alone would also hold if both readers dropped everything, so the mistyped text is
    // checked against fixed values too.
    const auto users = User::usersFromJSONText(texts[0].second);
    ASSERT_EQ(users.size(), 1u);
    const Photo& b = *users[0]->getPhotos()[1];
    ASSERT_TRUE(b.boostedBy);
    EXPECT_EQ(b.boostedBy->id, "5");
    // Of the four entries, 7 and null are dropped because they are not objects, leaving the gifv
    // and the image.
    ASSERT_EQ(b.moreMedia.size(), 2u);
    EXPECT_EQ(b.moreMedia[0].kind, PhotoMedium::Kind::Gifv);
    EXPECT_TRUE(b.moreMedia[0].video);
    // An image keeps no video even if its record names one, so the kind decides whether that
    // member is read.
    EXPECT_FALSE(b.moreMedia[1].video);
}

}  // namespace
