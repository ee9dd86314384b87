/*
 * Feeds odd, mistyped and damaged JSON to the readers of media, users and local records, and
 * checks that they give defaults or converted values instead of failing. Service text goes through
 * safejson::parse, then v1::postFrom or v1::accountFrom, then the model, while local records go
 * from the parser straight to the model. The media cases serve two tests, first one by one and
 * then together as a page.
 */
#include "model/Photo.h"
#include "model/PhotoStream.h"
#include "service/SafeJson.h"
#include "model/User.h"
#include "model/ModelFixtures.h"
#include "service/v1/WireRecords.h"

#include <gtest/gtest.h>

#include <functional>

using namespace halvane;
using Json = nlohmann::json;

namespace {

struct MediaCase {
    const char* name;
    std::string text;  // as the service might send it
    std::function<void(const Photo&)> check;
};

// Each fixture is a media object the service could send; none may crash or lose its page.
const std::vector<MediaCase>& mediaCases() {
    static const std::vector<MediaCase> cases = {
        {"only an id", R"({"id":"1_1"})",
         [](const Photo& p) {
             EXPECT_EQ(p.likeCount, 0);
             EXPECT_EQ(p.commentCount, 0);
             EXPECT_TRUE(p.comments.empty());
             EXPECT_FALSE(p.thumbnail);
             EXPECT_FALSE(p.standardResolution);
             EXPECT_EQ(p.caption, "");
             EXPECT_DOUBLE_EQ(p.createdTime, 0);
         }},
        {"nulls where objects belong",
         R"({"id":"1_1","user":null,"caption":null,"likes":null,"comments":null,"images":null,"videos":null,
             "type":"video","created_time":null})",
         [](const Photo& p) {
             // A null object reads like a missing one, while type still makes this a video, though
             // one without a video file.
             EXPECT_EQ(p.userID, "");
             EXPECT_TRUE(p.isVideo);
             EXPECT_FALSE(p.videoStandardResolution);
         }},
        {"numbers for texts, texts for numbers",
         R"({"id":1234567890123,"user":{"id":42,"username":"anna"},"created_time":1400000000,
             "likes":{"count":"12"},"comments":{"count":"3","data":"none"},
             "images":{"thumbnail":{"url":"http://x/t.jpg","width":"150","height":"150"}}})",
         [](const Photo& p) {
             EXPECT_EQ(p.id, "1234567890123");
             EXPECT_EQ(p.userID, "42");
             // Numeric text is converted. The comment count stands even though data is not an
             // array and gives no comments.
             EXPECT_EQ(p.likeCount, 12);
             EXPECT_EQ(p.commentCount, 3);
             EXPECT_TRUE(p.comments.empty());
             ASSERT_TRUE(p.thumbnail);
             EXPECT_EQ(p.thumbnail->width, 150);
             EXPECT_FALSE(p.lowResolution);
         }},
        {"escaped slashes and surrogate pairs",
         R"({"id":"1_1","caption":{"text":"sun \ud83c\udf05 #beach\/life"},"link":"http:\/\/p.test\/1",
             "images":{"standard_resolution":{"url":"http:\/\/x\/s.jpg","width":612,"height":612}}})",
         [](const Photo& p) {
             EXPECT_EQ(p.link, "http://p.test/1");
             // The two escapes form one character, four bytes in UTF-8. The escaped slash becomes
             // a plain one and ends the tag, which is beach and not beach/life.
             EXPECT_EQ(p.caption, "sun \xF0\x9F\x8C\x85 #beach/life");
             EXPECT_EQ(p.usersAndTags.tags, std::vector<std::string>{"beach"});
             EXPECT_TRUE(p.doesURLBelongToPhoto("http://x/s.jpg"));
         }},
        {"raw line breaks, lone surrogate and invalid UTF-8",
         "{\"id\":\"1_1\",\"caption\":{\"text\":\"line one\nline two \\ud83c #tag\xC3\"},"
         "\"comments\":{\"count\":1,\"data\":[{\"id\":\"c\",\"text\":\"caf\xE9\",\"from\":null},17,null]}}",
         [](const Photo& p) {
             // EF BF BD is U+FFFD, the replacement character, put in for a lone surrogate and for
             // bytes that are not valid UTF-8. The raw line break is kept, though strict JSON
             // forbids one inside a string.
             EXPECT_NE(p.caption.find("line one\nline two \xEF\xBF\xBD"), std::string::npos);
             // Of the three entries, 17 and null are not comment objects and are left out.
             ASSERT_EQ(p.comments.size(), 1u);
             EXPECT_EQ(p.comments[0]->text, "caf\xEF\xBF\xBD");
             EXPECT_EQ(p.comments[0]->senderID, "");
             // By default nlohmann's own dump throws on invalid UTF-8; writing this photo must
             // not.
             EXPECT_NO_THROW(safejson::dump(p.toJSON()));
         }},
        {"mistyped members", R"({"id":"1_1","type":5,"user_has_liked":"true","likes":{"count":{"n":1}},"caption":{"text":7}})",
         [](const Photo& p) {
             EXPECT_FALSE(p.isVideo);
             EXPECT_TRUE(p.doesUserLike);
             // An object cannot stand for a number and gives 0, whereas the number 7 does become
             // text.
             EXPECT_EQ(p.likeCount, 0);
             EXPECT_EQ(p.caption, "7");
         }},
    };
    return cases;
}

TEST(MalformedRecordsTest, MediaObjectsReadWithoutCrashing) {
    for (const MediaCase& c : mediaCases()) {
        SCOPED_TRACE(c.name);
        const Json media = safejson::parse(c.text);
        ASSERT_FALSE(media.is_discarded());
        const auto photo = Photo::fromPost(v1::postFrom(media));
        ASSERT_TRUE(photo);
        c.check(*photo);
        // What was read survives the local record.
        const auto restored = Photo::fromLocalRecord(safejson::parse(safejson::dump(photo->toJSON())));
        ASSERT_TRUE(restored);
        // Compares what both photos would save, so a value that changes in writing or reading
        // shows up.
        EXPECT_EQ(restored->toJSON(), photo->toJSON());
    }
}

TEST(MalformedRecordsTest, PageKeepsEveryReadableMedia) {
    Json page = Json::array();
    for (std::size_t i = 0; i < mediaCases().size(); ++i) {
        Json media = safejson::parse(mediaCases()[i].text);
        // Five of the fixtures share the id 1_1, so each gets its own here: 100_1, 99_1 and so on
        // down.
        media["id"] = std::to_string(100 - i) + "_1";
        page.push_back(std::move(media));
    }
    // This object has no id and the next two entries are not objects. The three are dropped, so
    // nine entries give six photos.
    page.push_back(Json::parse(R"({"caption":{"text":"no id"}})"));
    page.push_back(nullptr);
    page.push_back("text");

    PhotoStream stream;
    stream.loadPhotosFromPosts(v1::postsFrom(page));
    EXPECT_EQ(stream.getPhotoCount(), static_cast<int>(mediaCases().size()));
    for (const auto& photo : stream.getPhotos()) EXPECT_FALSE(photo->id.empty());
}

TEST(MalformedRecordsTest, UserObjectsReadWithoutCrashing) {
    struct Case {
        const char* text;
        const char* id;
        const char* userName;
        // nullopt stands for a missing name, which is not the same as an empty one.
        std::optional<std::string> firstName;
    };
    // A null or empty record gives no first name, but a first_name of the wrong kind, here an
    // object, gives an empty text. Numbers become their digits, as with 17 for the user name.
    for (const Case& c : std::vector<Case>{
             {"null", "", "", std::nullopt},
             {R"({})", "", "", std::nullopt},
             {R"({"id":12345678901,"username":17,"first_name":{"x":1},"bio":[1]})", "12345678901", "17", ""},
             {R"({"id":"9","username":"caf\u00e9\/x","first_name":"\ud83d\ude00"})", "9", "caf\xC3\xA9/x",
              "\xF0\x9F\x98\x80"},
         }) {
        SCOPED_TRACE(c.text);
        auto user = std::make_shared<User>();
        user->loadUserBasicData(v1::accountFrom(safejson::parse(c.text)));
        EXPECT_EQ(user->id, c.id);
        EXPECT_EQ(user->userName, c.userName);
        EXPECT_EQ(user->firstName, c.firstName);
        // The null record counts as loaded too.
        EXPECT_TRUE(user->loadedUserBasicData);
    }
}

TEST(MalformedRecordsTest, DamagedLocalRecordsReadWithDefaults) {
    const Json records = safejson::parse(test::damagedUsersRecordText());
    const auto users = User::usersFromJSON(records);
    ASSERT_EQ(users.size(), 2u);

    const User& anna = *users[0];
    EXPECT_EQ(anna.id, "1");
    EXPECT_EQ(anna.firstName, std::nullopt);
    EXPECT_EQ(anna.lastName, "5");
    EXPECT_TRUE(anna.wasLoaded);
    // Stops on any other count, because the lines below index both photos.
    ASSERT_EQ(anna.getPhotoCount(), 2);
    const Photo& first = *anna.getPhotos()[0];
    EXPECT_DOUBLE_EQ(first.createdTime, 1400000000000.0);
    EXPECT_EQ(first.likeCount, 4);
    EXPECT_FALSE(first.thumbnail);
    ASSERT_TRUE(first.lowResolution);
    EXPECT_EQ(first.lowResolution->height, 0);
    EXPECT_FALSE(first.videoStandardResolution);
    EXPECT_EQ(anna.getPhotos()[1]->id, "2");
    // Matches the first photo's time; the user without photos further down has 0.
    EXPECT_DOUBLE_EQ(anna.newestLocalPhotoCreatedTime, 1400000000000.0);

    EXPECT_EQ(users[1]->id, "3");
    EXPECT_EQ(users[1]->getPhotoCount(), 0);
    EXPECT_DOUBLE_EQ(users[1]->newestLocalPhotoCreatedTime, 0);
    // The reader wants an array at the top, so an object gives no users.
    EXPECT_TRUE(User::usersFromJSON(Json::object()).empty());
}

}  // namespace
