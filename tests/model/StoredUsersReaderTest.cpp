/*
 * Holds the direct text route for stored users to the results of the slower route through JSON
 * records. For reading, User::usersFromJSONText is compared with safejson::parse followed by
 * User::usersFromJSON; for writing, User::usersToJSONText is compared with the dump of
 * User::usersToJSON. The comparison runs over tidy, damaged, repeated, truncated and extremely
 * nested texts, and a few fixed values make sure that agreement does not just mean two empty
 * results.
 */
#include "model/StoredUsersReader.h"

#include "model/ModelFixtures.h"
#include "service/SafeJson.h"
#include "model/User.h"
#include "service/v1/WireRecords.h"

#include <gtest/gtest.h>

using namespace halvane;
using Json = nlohmann::json;

namespace {

// Makes three users with 0, 3 and 6 photos, so that an empty photo list is covered as well. The
// first user has no first name, the second is not marked as loaded, and the second photo of a user
// is a video.
std::string wellFormedText() {
    std::vector<std::shared_ptr<User>> users;
    for (int u = 0; u < 3; ++u) {
        auto user = std::make_shared<User>();
        user->loadUserBasicData(std::to_string(u + 1), "user" + std::to_string(u), u ? std::optional<std::string>("F") : std::nullopt,
                                "L", "", "bio \xF0\x9F\x98\x80");
        user->wasLoaded = u != 1;
        for (int p = 0; p < 3 * u; ++p) {
            // Ids and times both count down: the last user gets 10_3, 9_3 and so on to 5_3, each
            // one second older than the photo before.
            Photo photo;
            photo.load(v1::postFrom(test::mediaObject(std::to_string(10 - p) + "_" + user->id, 1400000000 - p,
                                                      p == 1 ? "video" : "image")));
            // The photo goes through its stored form before it is added, so the user holds what a
            // load from storage would give.
            user->addPhoto(Photo::fromLocalRecord(photo.toJSON()));
        }
        users.push_back(user);
    }
    return User::usersToJSONText(users);
}

// Compares the written records first and then some members directly, so a difference shows up even
// where both sides would write the same record.
void expectSameUsers(const std::vector<std::shared_ptr<User>>& actual, const std::vector<std::shared_ptr<User>>& expected) {
    EXPECT_EQ(User::usersToJSON(actual), User::usersToJSON(expected));
    // Guards the indexing below. A failed ASSERT leaves just this helper, not the calling test, so
    // the remaining texts are still compared.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i]->loadedUserBasicData, expected[i]->loadedUserBasicData);
        EXPECT_EQ(actual[i]->loadedPhotos, expected[i]->loadedPhotos);
        EXPECT_DOUBLE_EQ(actual[i]->newestLocalPhotoCreatedTime, expected[i]->newestLocalPhotoCreatedTime);
        // Likewise protects the photo loop, which indexes both lists by the count of the first.
        ASSERT_EQ(actual[i]->getPhotoCount(), expected[i]->getPhotoCount());
        for (int p = 0; p < actual[i]->getPhotoCount(); ++p) {
            EXPECT_EQ(actual[i]->getPhotos()[p]->usersAndTags.tags, expected[i]->getPhotos()[p]->usersAndTags.tags);
            EXPECT_EQ(actual[i]->getPhotos()[p]->videoStandardResolution,
                      expected[i]->getPhotos()[p]->videoStandardResolution);
        }
    }
}

// The fast reader must agree with the record readers on every text, tidy or not.
TEST(StoredUsersReaderTest, AgreesWithTheRecordReaders) {
    // Each text is paired with a name for the failure message. For repeated keys the reference is
    // the JSON library, where the last value wins: the second photos list replaces the first, so
    // photos b and c are expected and a is not. A repeat that is no list at all also has to end
    // the same way on both routes.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"well formed", wellFormedText()},
        {"damaged records", test::damagedUsersRecordText()},
        {"objects where texts belong",
         R"([{"userID":"1","firstName":{"a":1},"bio":[1],"userName":{},"photos":[
              {"id":"5","caption":{"t":1},"link":[],"thumbnail":[],"createdTime":{},"isVideo":{}}]}])"},
        {"duplicate keys", R"([{"userID":"1","userID":"2","photos":[{"id":"a"}],"photos":[{"id":"b"},{"id":"c"}]}])"},
        {"nested noise", R"([{"userID":"1","extra":{"photos":[{"id":"x"}]},"photos":[{"id":"p","more":[[{"id":"q"}]],
              "thumbnail":{"url":"http://t","inner":{"url":"http://wrong"}}}]}])"},
        {"no list", R"({"userID":"1"})"},
        {"scalar", "17"},
        {"line break inside a text", "[{\"userID\":\"1\",\"bio\":\"one\ntwo\"}]"},
        {"invalid UTF-8", "[{\"userID\":\"1\",\"userName\":\"caf\xE9\"}]"},
        {"escapes and numbers",
         R"([{"userID":18446744073709551615,"userName":"caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t",
              "photos":[{"id":-0,"createdTime":1.4e12,"likeCount":-3,"commentCount":2.9E0,"isVideo":1}]}])"},
        {"lone surrogate escape", R"([{"userID":"1","userName":"a\ud83db"}])"},
        {"bad literal", R"([{"userID":"1","wasLoaded":tru}])"},
        {"truncated", R"([{"userID":"1","photos":[{"id":"a")"},
        {"photos repeated as no list", R"([{"userID":"1","photos":[{"id":"a"}],"photos":7},
              {"userID":"2","photos":[{"id":"b"}],"photos":{"id":"c"}},{"userID":"3","photos":[{"id":"d"}],"photos":null}])"},
        // Nested too deep for the strict scanner and the lenient decoder alike: no users, no crash.
        {"nested 150000 deep", R"([{"userID":"1","bio":)" + std::string(150000, '[') + std::string(150000, ']') + "}]"},
    };
    for (const auto& [name, text] : texts) {
        // The checks fail inside the helper, so without this trace the message would not say which
        // text was being read.
        SCOPED_TRACE(name);
        expectSameUsers(User::usersFromJSONText(text), User::usersFromJSON(safejson::parse(text)));
    }
}

TEST(StoredUsersReaderTest, ReadsRepairedTextsLeniently) {
    // The raw line break and the lone byte E9 are both invalid in strict JSON, so this text can be
    // read only by the lenient way.
    const auto users = User::usersFromJSONText("[{\"userID\":\"1\",\"bio\":\"one\ntwo\",\"userName\":\"caf\xE9\"}]");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->bio, "one\ntwo");
    EXPECT_EQ(users[0]->userName, "caf\xEF\xBF\xBD");
    // A text that breaks off yields no users at all, not the part that was read before the end.
    EXPECT_TRUE(User::usersFromJSONText(R"([{"userID":"1")").empty());
}

}  // namespace

namespace {

// Writes awkward names, captions and times as text, parses that strictly, and compares it with the
// record writer before reading it back.
TEST(StoredUsersWriterTest, TextMatchesTheRecordsAndReadsBack) {
    auto user = std::make_shared<User>();
    // Quote, backslash, tab, line break and a control character all need escaping in JSON, and the
    // bio adds broken UTF-8 next to a valid emoji.
    user->loadUserBasicData("1", "quote\"back\\slash", "tab\tline\nbreak\x01", std::nullopt, "",
                            "caf\xC3 \xF0\x9F\x98\x80 \xFF");
    user->wasLoaded = true;
    Photo video;
    video.load(v1::postFrom(test::mediaObject("9_1", 1400000000, "video")));
    user->addPhoto(Photo::fromLocalRecord(video.toJSON()));
    auto bare = std::make_shared<Photo>();  // no time, no renditions
    bare->id = "8_1";
    // This is a backslash followed by u0000 as ordinary characters. If the writer left the
    // backslash unescaped, it would read back as a null character.
    bare->caption = "</script> \\u0000";
    user->addPhoto(bare);
    // Steps of half a millisecond produce times such as 1000000000000.5, so the writer also has to
    // keep fractions.
    for (int i = 0; i < 25; ++i) user->addPhoto(test::photoAt(std::to_string(100 + i) + "_1", 1e12 + i * 0.5));
    // The second user is freshly made, which covers writing one without any data.
    const std::vector<std::shared_ptr<User>> users = {user, std::make_shared<User>()};

    const std::string text = User::usersToJSONText(users);
    const Json strict = Json::parse(text);  // strict: throws on anything malformed
    EXPECT_EQ(strict, Json::parse(safejson::dump(User::usersToJSON(users))));
    // The user was given 1 + 1 + 25 = 27 photos, but the stored list stops at 20.
    EXPECT_EQ(strict[0]["photos"].size(), 20u);
    expectSameUsers(User::usersFromJSONText(text), User::usersFromJSON(strict));
}

}  // namespace
