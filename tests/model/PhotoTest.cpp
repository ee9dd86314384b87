#include "model/Photo.h"

#include "model/ModelFixtures.h"
#include "model/PhotoEvent.h"
#include "service/SafeJson.h"
#include "service/v1/WireRecords.h"

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::mediaObject;
using Json = nlohmann::json;

namespace {

TEST(PhotoTest, ReadsAVideoFromTheService) {
    Photo photo;
    photo.load(v1::postFrom(mediaObject("5_42", 1400000000, "video")));
    EXPECT_EQ(photo.id, "5_42");
    EXPECT_TRUE(photo.isVideo);
    EXPECT_EQ(photo.userID, "42");
    EXPECT_EQ(photo.userUserName, "anna");
    EXPECT_EQ(photo.userProfilePictureURL, "http://img.test/anna.jpg");
    EXPECT_DOUBLE_EQ(photo.createdTime, 1400000000000.0);
    EXPECT_EQ(photo.caption, "At #Sea with @Bob");
    EXPECT_EQ(photo.usersAndTags.tags, std::vector<std::string>{"sea"});
    EXPECT_EQ(photo.usersAndTags.userNames, std::vector<std::string>{"bob"});
    EXPECT_EQ(photo.link, "http://photos.test/p/5_42");
    EXPECT_EQ(photo.likeCount, 7);
    EXPECT_EQ(photo.commentCount, 2);
    EXPECT_TRUE(photo.doesUserLike);
    EXPECT_TRUE(photo.loadedChangingData);
    ASSERT_EQ(photo.comments.size(), 2u);
    const Comment& first = *photo.comments[0];
    EXPECT_EQ(first.id, "c1");
    EXPECT_DOUBLE_EQ(first.createdTime, 1400000100000.0);
    EXPECT_EQ(first.senderUserName, "bob");
    EXPECT_EQ(first.senderFullName, "Bob B");
    EXPECT_EQ(first.senderID, "7");
    EXPECT_EQ(first.senderProfilePictureURL, "http://img.test/bob.jpg");
    EXPECT_EQ(first.usersAndTags.userNames, std::vector<std::string>{"anna"});
    EXPECT_EQ(photo.comments[1]->id, "c2");
    ASSERT_TRUE(photo.thumbnail && photo.lowResolution && photo.standardResolution);
    EXPECT_EQ(*photo.lowResolution, (PhotoImage{"http://img.test/5_42_l.jpg", 306, 306}));
    ASSERT_TRUE(photo.videoStandardResolution);
    EXPECT_EQ(photo.videoStandardResolution->url, "http://img.test/5_42.mp4");

    const Json record = photo.toJSON();
    ASSERT_TRUE(record.contains("videoStandardResolution"));
    Photo restored;
    restored.fromJSON(record);
    ASSERT_TRUE(restored.videoStandardResolution);
    EXPECT_EQ(*restored.videoStandardResolution, *photo.videoStandardResolution);
}

TEST(PhotoTest, StillPhotoHasNoVideoRendition) {
    Json media = mediaObject("6_42", 1400000000);
    media["videos"] = {{"standard_resolution", {{"url", "http://img.test/stray.mp4"}, {"width", 1}, {"height", 1}}}};
    Photo photo;
    photo.load(v1::postFrom(media));
    EXPECT_FALSE(photo.videoStandardResolution);
    Json record = photo.toJSON();
    EXPECT_FALSE(record.contains("videoStandardResolution"));

    record["videoStandardResolution"] = {{"url", "http://img.test/stray.mp4"}, {"width", 1}, {"height", 1}};
    Photo restored;
    restored.fromJSON(record);
    EXPECT_FALSE(restored.videoStandardResolution);
}

TEST(PhotoTest, NullOrMissingCaptionReadsEmpty) {
    for (const Json& caption : {Json(nullptr), Json("text instead of object")}) {
        Json media = mediaObject("1_42", 1400000000);
        media["caption"] = caption;
        Photo photo;
        photo.load(v1::postFrom(media));
        EXPECT_EQ(photo.caption, "");
        EXPECT_TRUE(photo.usersAndTags.tags.empty());
        EXPECT_TRUE(photo.usersAndTags.userNames.empty());
    }
    Json media = mediaObject("1_42", 1400000000);
    media.erase("caption");
    media.erase("user_has_liked");
    Photo photo;
    photo.load(v1::postFrom(media));
    EXPECT_EQ(photo.caption, "");
    EXPECT_FALSE(photo.doesUserLike);
}

TEST(PhotoTest, CreatedTimeAsTextOrNumberGivesMilliseconds) {
    for (const Json& createdTime : {Json("1400000000"), Json(1400000000), Json(1400000000.0), Json(" 1400000000 ")}) {
        Json media = mediaObject("1_42", 0);
        media["created_time"] = createdTime;
        Photo photo;
        photo.load(v1::postFrom(media));
        EXPECT_DOUBLE_EQ(photo.createdTime, 1400000000000.0) << createdTime.dump();
    }
}

TEST(PhotoTest, LocalRecordRoundTripLeavesChangingDataUnloaded) {
    Photo photo;
    photo.load(v1::postFrom(mediaObject("9_42", 1400000000)));
    photo.isNew = true;

    Photo restored;
    restored.fromJSON(safejson::parse(safejson::dump(photo.toJSON())));
    EXPECT_EQ(restored.id, photo.id);
    EXPECT_EQ(restored.isVideo, photo.isVideo);
    EXPECT_EQ(restored.userID, photo.userID);
    EXPECT_EQ(restored.userUserName, photo.userUserName);
    EXPECT_EQ(restored.userProfilePictureURL, photo.userProfilePictureURL);
    EXPECT_DOUBLE_EQ(restored.createdTime, photo.createdTime);
    EXPECT_EQ(restored.caption, photo.caption);
    EXPECT_EQ(restored.usersAndTags.tags, photo.usersAndTags.tags);
    EXPECT_EQ(restored.link, photo.link);
    EXPECT_EQ(restored.likeCount, photo.likeCount);
    EXPECT_EQ(restored.commentCount, photo.commentCount);
    EXPECT_EQ(restored.thumbnail, photo.thumbnail);
    EXPECT_EQ(restored.lowResolution, photo.lowResolution);
    EXPECT_EQ(restored.standardResolution, photo.standardResolution);
    EXPECT_FALSE(restored.doesUserLike);
    EXPECT_TRUE(restored.comments.empty());
    EXPECT_FALSE(restored.loadedChangingData);
    EXPECT_FALSE(restored.isNew);
}

TEST(PhotoTest, CommentLocalRecordRoundTrip) {
    Photo photo;
    photo.load(v1::postFrom(mediaObject("9_42", 1400000000)));
    Comment restored;
    restored.fromJSON(photo.comments[0]->toJSON());
    EXPECT_EQ(restored.toJSON(), photo.comments[0]->toJSON());
    EXPECT_EQ(restored.usersAndTags.userNames, std::vector<std::string>{"anna"});
}

TEST(PhotoTest, UrlBelongsToStillRenditionsOnly) {
    Photo photo;
    photo.load(v1::postFrom(mediaObject("3_42", 1400000000, "video")));
    for (const char* url : {"http://img.test/3_42_t.jpg", "http://img.test/3_42_l.jpg", "http://img.test/3_42_s.jpg"})
        EXPECT_TRUE(photo.doesURLBelongToPhoto(url)) << url;
    for (const char* url : {"http://img.test/3_42.mp4", "", "http://img.test/3_42_t.jp"})
        EXPECT_FALSE(photo.doesURLBelongToPhoto(url)) << url;
}

TEST(PhotoTest, LoadedDataIsAnnouncedBeforeTheCallReturns) {
    auto photo = std::make_shared<Photo>();
    photo->load(v1::postFrom(mediaObject("3_42", 1400000000)));
    int loaded = 0;
    auto subscription = photo->addEventListener<PhotoEvent>(PhotoEvent::DETAILS_LOADED, [&](PhotoEvent& event) {
        EXPECT_EQ(event.photo, nullptr);
        EXPECT_EQ(event.error, nullptr);
        ++loaded;
    });
    photo->loadChangingData();  // no client exists: answering from the record is the only way
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(photo->isLoadingChangingData());
}

TEST(PhotoTest, MarkRefreshNeededMakesDataStaleAndPhotoOld) {
    Photo photo;
    photo.load(v1::postFrom(mediaObject("3_42", 1400000000)));
    photo.isNew = true;
    photo.markRefreshNeeded();
    EXPECT_TRUE(photo.refreshChangingData);
    EXPECT_TRUE(photo.loadedChangingData);
    EXPECT_FALSE(photo.isNew);
}

}  // namespace
