#include "model/PhotoStream.h"

#include "model/ModelFixtures.h"
#include "model/PhotoStreamEvent.h"
#include "service/SafeJson.h"
#include "service/v1/WireRecords.h"

#include <gtest/gtest.h>

#include <limits>

using namespace halvane;
using halvane::test::mediaObject;
using halvane::test::photoAt;
using Json = nlohmann::json;

namespace {

// Keeps the stream's own order, so one comparison checks content, order and duplicates together.
std::vector<std::string> ids(const PhotoStream& stream) {
    std::vector<std::string> result;
    for (const auto& photo : stream.getPhotos()) result.push_back(photo->id);
    return result;
}

TEST(PhotoStreamTest, AddPhotoFilesByTimeAndNeverTwiceByID) {
    PhotoStream stream;
    stream.addPhoto(photoAt("b", 200));
    stream.addPhoto(photoAt("a", 100));
    stream.addPhoto(photoAt("c", 300));
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"c", "b", "a"}));

    stream.addPhoto(photoAt("b", 200));  // same id at its insertion point
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"c", "b", "a"}));

    stream.addPhoto(photoAt("b2", 200));  // equal time, other id: filed before
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"c", "b2", "b", "a"}));

    // An id already held, wherever its time would file it, is not filed again.
    stream.addPhoto(photoAt("b", 50));
    stream.addPhoto(photoAt("b", 400));
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"c", "b2", "b", "a"}));
}

// The baseline starts at the greatest double, so nothing counts as new until a real one is known.
// The comparison is strict: with a baseline of 100, a photo at 100 is old and one at 101 is new.
TEST(PhotoStreamTest, PhotosNewerThanTheBaselineAreNew) {
    PhotoStream stream;
    EXPECT_EQ(stream.newestLocalPhotoCreatedTime, std::numeric_limits<double>::max());
    auto old = photoAt("1", 100);
    stream.addPhoto(old);
    EXPECT_FALSE(old->isNew);

    stream.newestLocalPhotoCreatedTime = 100;
    auto same = photoAt("2", 100), newer = photoAt("3", 101);
    stream.addPhoto(same);
    stream.addPhoto(newer);
    EXPECT_FALSE(same->isNew);
    EXPECT_TRUE(newer->isNew);
}

TEST(PhotoStreamTest, PageWhoseFirstMediaIsHeldIsIgnored) {
    PhotoStream stream;
    stream.loadPhotosFromPosts(v1::postsFrom(Json::array({mediaObject("3_1", 300), mediaObject("2_1", 200)})));
    EXPECT_TRUE(stream.wasLoaded);
    EXPECT_TRUE(stream.loadedPhotos);
    stream.loadPhotosFromPosts(v1::postsFrom(Json::array({mediaObject("2_1", 200), mediaObject("1_1", 100)})));
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"3_1", "2_1"}));
    stream.loadPhotosFromPosts(v1::postsFrom(Json::array({mediaObject("1_1", 100), mediaObject("2_1", 200)})));
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"3_1", "2_1", "1_1"}));
}

TEST(PhotoStreamTest, LocalRecordKeepsTheNewestTwentyAndSetsTheBaseline) {
    PhotoStream stream;
    // Times run from 0 to 34000 and ids from 0 to 34. The newest twenty are therefore 34 down to
    // 15, and the fifteen oldest are left out of the record.
    for (int i = 0; i < 35; ++i) stream.addPhoto(photoAt(std::to_string(i), 1000.0 * i));
    stream.wasLoaded = true;
    const Json record = stream.toJSON();
    ASSERT_EQ(record["photos"].size(), 20u);
    EXPECT_EQ(record["photos"][0]["id"], "34");
    EXPECT_EQ(record["photos"][19]["id"], "15");

    PhotoStream restored;
    restored.fromJSON(safejson::parse(safejson::dump(record)));
    EXPECT_TRUE(restored.wasLoaded);
    EXPECT_TRUE(restored.loadedPhotos);
    EXPECT_EQ(restored.getPhotoCount(), 20);
    // Reading a record puts the baseline at its newest photo, so only photos later than 34000 will
    // count as new.
    EXPECT_DOUBLE_EQ(restored.newestLocalPhotoCreatedTime, 34000);
    EXPECT_EQ(restored.getMostRecentPhoto()->id, "34");
}

// A stream known to be empty, stored so or received so, takes every later photo as new.
TEST(PhotoStreamTest, StreamKnownEmptyMakesEveryLaterPhotoNew) {
    PhotoStream restored;
    restored.fromJSON(PhotoStream().toJSON());
    EXPECT_DOUBLE_EQ(restored.newestLocalPhotoCreatedTime, 0);
    EXPECT_EQ(restored.getMostRecentPhoto(), nullptr);
    PhotoStream received;
    received.loadPhotosFromPosts(v1::postsFrom(Json::array()));
    for (PhotoStream* stream : {&restored, &received}) {
        stream->markRefreshNeeded();
        auto first = photoAt("1", 5);
        stream->addPhoto(first);
        EXPECT_TRUE(first->isNew) << (stream == &restored ? "restored" : "received");
    }
}

TEST(PhotoStreamTest, MarkRefreshNeededMovesTheBaselineToTheNewestPhoto) {
    PhotoStream stream;
    // On an untouched stream the call changes nothing. A baseline of 0 here would turn the whole
    // first page into new photos.
    stream.markRefreshNeeded();
    EXPECT_EQ(stream.newestLocalPhotoCreatedTime, std::numeric_limits<double>::max());
    stream.newestLocalPhotoCreatedTime = 0;
    auto photo = photoAt("1", 500);
    stream.addPhoto(photo);
    ASSERT_TRUE(photo->isNew);
    stream.markRefreshNeeded();
    EXPECT_DOUBLE_EQ(stream.newestLocalPhotoCreatedTime, 500);
    EXPECT_FALSE(photo->isNew);
    EXPECT_TRUE(photo->refreshChangingData);
}

TEST(PhotoStreamTest, SortPutsTheGreatestIdFirst) {
    PhotoStream stream;
    // The times are all equal, so only the ids can decide the order. Compared as plain text, 9_1
    // would come before 123_1.
    for (const char* id : {"9_1", "10_1", "123_1", "11_1", "8_2"}) stream.addPhoto(photoAt(id, 0));
    stream.sortPhotosChronologically();
    EXPECT_EQ(ids(stream), (std::vector<std::string>{"123_1", "11_1", "10_1", "9_1", "8_2"}));
    // Ids of the real service's length sort as plain texts.
    EXPECT_TRUE(isNewerMediaID("1000000000000000002_5", "1000000000000000001_9"));
    EXPECT_FALSE(isNewerMediaID("a", "b"));
}

TEST(PhotoStreamTest, DeletePhotoWithURLRemovesTheOwnerOnly) {
    auto stream = std::make_shared<PhotoStream>();
    for (const char* id : {"3", "2", "1"}) stream->addPhoto(photoAt(id, std::stod(id)));
    std::vector<std::shared_ptr<Photo>> deleted;
    // The listener captures stream by reference, which adds no owner. Both captured variables are
    // declared before subscription and so outlive it.
    auto subscription = stream->addEventListener<PhotoStreamEvent>(
        PhotoStreamEvent::PHOTO_DELETED, [&](PhotoStreamEvent& event) {
            EXPECT_EQ(event.photoStream, stream);
            deleted.push_back(event.photo);
        });

    stream->deletePhotoWithURL("http://img.test/nobody.jpg");
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(stream->getPhotoCount(), 3);

    stream->deletePhotoWithURL("http://img.test/2_l.jpg");
    // The list is read straight after the call, so the event has to be delivered before
    // deletePhotoWithURL returns.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->id, "2");
    EXPECT_EQ(ids(*stream), (std::vector<std::string>{"3", "1"}));
}

}  // namespace
