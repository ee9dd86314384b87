// The streams and records against the stand-in service over real loopback HTTP.
#include "service/InstagramFixture.h"

#include "model/Photo.h"
#include "model/PhotoEvent.h"
#include "model/PhotoStreamEvent.h"
#include "model/Tag.h"
#include "model/TagEvent.h"
#include "model/User.h"
#include "model/UserEvent.h"
#include "model/UsersAndTagsCache.h"
#include "service/v1/WireRecords.h"

#include <set>

namespace halvane::test {
namespace {

// Gives every test a logged-in session, plus helpers that post media, page a stream and read the
// service's own count. Requests are answered only while fx runs, so a test starts a call, runs
// until its event arrives and then checks the state.
class ModelServiceTest : public InstagramTest {
protected:
    void SetUp() override {
        InstagramTest::SetUp();
        logInWithStoredToken();
    }
    void TearDown() override {
        // The cache is one shared instance, so it is reset after each test to keep users found by
        // one test out of the next.
        UsersAndTagsCache::resetInstance();
        InstagramTest::TearDown();
    }

    std::shared_ptr<User> userWithID(const std::string& id) {
        auto user = std::make_shared<User>();
        user->loadUserBasicData(id, "someone", std::nullopt, std::nullopt, "", std::nullopt);
        return user;
    }

    // `count` posts by `userID`, one second apart, the newest last.
    void postMedia(const std::string& userID, int count, int secondsApart = 1) {
        for (int i = 0; i < count; ++i) {
            // The service's clock is moved before each post: with 60 seconds between posts the
            // 45th lies 44 * 60 = 2640 seconds after the first. A gap of 0 leaves the clock where
            // it is, so posts can share a second.
            fx.service.setClockOffset(std::chrono::seconds(i * secondsApart));
            fx.service.postMedia(userID, "post " + std::to_string(i) + " #paging");
        }
        // Without this, whatever the test does next would still run on the shifted clock.
        fx.service.setClockOffset(std::chrono::seconds(0));
    }

    struct PageCounts {
        int complete = 0;
        int errors = 0;
    };

    // Asks for pages until the stream says there are no more; returns the number of requests.
    int pageToTheEnd(const std::shared_ptr<PhotoStream>& stream) {
        PageCounts counts;
        auto complete = stream->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, [&] { ++counts.complete; });
        auto error = stream->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_ERROR, [&] { ++counts.errors; });
        int requests = 0;
        // The limit of 50 ends the loop for a stream that never reports its end, and an error ends
        // it at once.
        while (!stream->noMorePhotos && requests < 50 && counts.errors == 0) {
            stream->fetchMorePhotos();
            ++requests;
            // Each request must bring exactly one event, complete or error, so the sum has to
            // catch up with the requests before the next one is sent. EXPECT is used because
            // ASSERT cannot return from a function that yields a value.
            EXPECT_TRUE(fx.runUntil([&] { return counts.complete + counts.errors == requests; }));
        }
        EXPECT_EQ(counts.errors, 0);
        return requests;
    }

    // Loads the user's details and returns the count they carry, which gives a figure to compare
    // with the photos that were paged in.
    int mediaCount(const std::shared_ptr<User>& user) {
        bool loaded = false;
        auto subscription = user->addEventListener(UserEvent::DETAILS_LOADED, [&] { loaded = true; });
        user->loadUserDetails();
        EXPECT_TRUE(fx.runUntil([&] { return loaded; }));
        return user->photoCount;
    }

    static void expectEveryPhotoOnceNewestFirst(const PhotoStream& stream) {
        std::set<std::string> seen;
        // Starting at infinity lets the first photo pass. Equal times are allowed after that,
        // since posts of one second have no order by time.
        double previous = std::numeric_limits<double>::infinity();
        for (const auto& photo : stream.getPhotos()) {
            EXPECT_TRUE(seen.insert(photo->id).second) << "twice: " << photo->id;
            EXPECT_LE(photo->createdTime, previous) << photo->id;
            previous = photo->createdTime;
        }
    }
};

TEST_F(ModelServiceTest, StreamPagesThroughTheWholeMediaList) {
    // An account without posts makes the expected count exactly what the test itself posts.
    const std::string accountID = fx.service.seedInfo().noPostsIds.at(0);
    postMedia(accountID, 45, 60);
    auto user = userWithID(accountID);

    const int requests = pageToTheEnd(user);
    EXPECT_EQ(user->getPhotoCount(), 45);
    EXPECT_EQ(user->getPhotoCount(), mediaCount(user));
    expectEveryPhotoOnceNewestFirst(*user);
    EXPECT_TRUE(user->wasLoaded);
    EXPECT_EQ(requests, 4);  // 20 + 20 + 5, then a page that adds nothing

    // Each page asks for what is older than the last photo held, with the service's page size.
    const auto pages = fx.requests("/v1/users/" + accountID + "/media/recent");
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(ServiceFixture::value(pages[0].query, "max_id"), "<absent>");
    // Index 19 is the twentieth photo, the last one of the first page, and so the point from which
    // the second page continues.
    EXPECT_EQ(ServiceFixture::value(pages[1].query, "max_id"), user->getPhotos()[19]->id);
    // The fourth request starts from the oldest of all 45 photos. Nothing is older, and that empty
    // answer is what ends the paging.
    EXPECT_EQ(ServiceFixture::value(pages[3].query, "max_id"), user->getPhotos().back()->id);
    for (const auto& page : pages) EXPECT_EQ(ServiceFixture::value(page.query, "count"), "<absent>");
}

TEST_F(ModelServiceTest, PostsOfOneSecondPageCompletely) {
    const std::string accountID = fx.service.seedInfo().noPostsIds.at(0);
    // With no gap, the page edge after the twentieth post can fall between posts of the same
    // second. Paging by time would then skip or repeat some; paging by id does not.
    postMedia(accountID, 30, 0);
    auto user = userWithID(accountID);
    pageToTheEnd(user);
    EXPECT_EQ(user->getPhotoCount(), 30);
    expectEveryPhotoOnceNewestFirst(*user);
}

TEST_F(ModelServiceTest, EmptyAccountEndsWithNoMorePhotos) {
    auto user = userWithID(fx.service.seedInfo().noPostsIds.at(0));
    std::shared_ptr<PhotoStream> reported;
    auto subscription = user->addEventListener<PhotoStreamEvent>(
        PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, [&](PhotoStreamEvent& event) { reported = event.photoStream; });
    user->loadPhotos();
    // The flag is set during the call itself, before any answer, which is what lets a second call
    // be ignored.
    EXPECT_TRUE(user->isFetchingMorePhotos());
    ASSERT_TRUE(fx.runUntil([&] { return reported != nullptr; }));
    // The event carries the stream that loaded, here the user itself seen as a PhotoStream.
    EXPECT_EQ(reported, user);
    EXPECT_TRUE(user->noMorePhotos);
    EXPECT_TRUE(user->wasLoaded);
    EXPECT_FALSE(user->isFetchingMorePhotos());
}

TEST_F(ModelServiceTest, OneRequestAtATimeAndFailuresAllowARetry) {
    const std::string accountID = fx.service.seedInfo().noPostsIds.at(0);
    postMedia(accountID, 3);
    auto user = userWithID(accountID);
    fx.service.addFault(fault(".*/media/recent/?", FaultKind::ErrorStatus, 0, 500, nullptr, 1));

    int errors = 0, complete = 0;
    const ServiceError* failure = nullptr;
    auto onError = user->addEventListener<PhotoStreamEvent>(PhotoStreamEvent::LOAD_PHOTOS_ERROR, [&](PhotoStreamEvent& e) {
        ++errors;
        failure = e.error;
    });
    auto onComplete = user->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, [&] { ++complete; });
    user->fetchMorePhotos();
    user->fetchMorePhotos();  // in flight: ignored
    ASSERT_TRUE(fx.runUntil([&] { return errors == 1; }));
    EXPECT_NE(failure, nullptr);
    EXPECT_FALSE(user->noMorePhotos);
    EXPECT_FALSE(user->isFetchingMorePhotos());
    EXPECT_EQ(fx.requests("/v1/users/" + accountID + "/media").size(), 1u);

    user->fetchMorePhotos();
    ASSERT_TRUE(fx.runUntil([&] { return complete == 1; }));
    EXPECT_EQ(user->getPhotoCount(), 3);
}

TEST_F(ModelServiceTest, AnswerForADroppedStreamIsIgnored) {
    auto user = userWithID(fx.service.demoUserId());
    user->fetchMorePhotos();
    std::weak_ptr<User> weak = user;
    user.reset();
    EXPECT_TRUE(weak.expired());
    fx.runUntil([&] { return !fx.requests("/v1/users/").empty() && fx.requests("/v1/users/").back().finished; });
    EXPECT_TRUE(fx.runUntilIdle());
}

TEST_F(ModelServiceTest, ChangingDataLoadsOnceForConcurrentCallers) {
    auto owner = userWithID(fx.service.demoUserId());
    owner->loadPhotos();
    ASSERT_TRUE(fx.runUntil([&] { return owner->loadedPhotos && !owner->isFetchingMorePhotos(); }));
    ASSERT_GT(owner->getPhotoCount(), 0);
    // A restored photo has no changing data yet.
    auto photo = Photo::fromLocalRecord(owner->getMostRecentPhoto()->toJSON());
    fx.service.clearRequestLog();

    int first = 0, second = 0;
    auto a = photo->addEventListener(PhotoEvent::DETAILS_LOADED, [&] { ++first; });
    auto b = photo->addEventListener(PhotoEvent::DETAILS_LOADED, [&] { ++second; });
    photo->loadChangingData();
    photo->loadChangingData();
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(fx.runUntil([&] { return first > 0; }));
    EXPECT_TRUE(fx.runUntilIdle());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(fx.requests("/v1/media/").size(), 1u);
    EXPECT_TRUE(photo->loadedChangingData);

    // Current data answers at once; stale data is fetched again.
    photo->loadChangingData();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(fx.requests("/v1/media/").size(), 1u);
    photo->markRefreshNeeded();
    photo->loadChangingData();
    EXPECT_EQ(first, 2);
    ASSERT_TRUE(fx.runUntil([&] { return first == 3; }));
    EXPECT_EQ(fx.requests("/v1/media/").size(), 2u);
    EXPECT_FALSE(photo->refreshChangingData);
}

TEST_F(ModelServiceTest, FailedChangingDataStaysStale) {
    auto photo = std::make_shared<Photo>();
    photo->load(v1::postFrom({{"id", "1_1"}}));
    photo->markRefreshNeeded();
    fx.service.addFault(fault("/v1/media/.*", FaultKind::DropConnection));
    const ServiceError* failure = nullptr;
    bool failed = false;
    auto subscription = photo->addEventListener<PhotoEvent>(PhotoEvent::DETAILS_LOAD_FAILED, [&](PhotoEvent& e) {
        failed = true;
        failure = e.error;
    });
    photo->loadChangingData();
    ASSERT_TRUE(fx.runUntil([&] { return failed; }));
    EXPECT_NE(failure, nullptr);
    EXPECT_TRUE(photo->refreshChangingData);
    EXPECT_FALSE(photo->isLoadingChangingData());
}

TEST_F(ModelServiceTest, UserDetailsAndRelationship) {
    auto user = std::make_shared<User>();
    user->id = fx.service.seedInfo().pendingRequestId;
    std::vector<std::shared_ptr<User>> detailsPayloads;
    int basicData = 0, relationship = 0;
    auto details = user->addEventListener<UserEvent>(UserEvent::DETAILS_LOADED,
                                                     [&](UserEvent& e) { detailsPayloads.push_back(e.user); });
    auto basic = user->addEventListener(UserEvent::BASIC_DATA_LOADED, [&] { ++basicData; });
    auto rel = user->addEventListener(UserEvent::RELATIONSHIP_WITH_USER_LOADED, [&] { ++relationship; });

    user->loadRelationshipWithUser();
    ASSERT_TRUE(fx.runUntil([&] { return relationship == 1; }));
    // A request that awaits approval has a status of its own and does not count as following.
    EXPECT_EQ(user->outgoingRelationshipStatus, "requested");
    EXPECT_FALSE(user->isFollowingUser());
    user->loadRelationshipWithUser();
    EXPECT_EQ(relationship, 2);  // cached

    // The pending account is private: its details are refused, which is no failure.
    bool detailsFailed = false;
    auto failedSub = user->addEventListener(UserEvent::DETAILS_LOAD_FAILED, [&] { detailsFailed = true; });
    user->loadUserDetails();
    ASSERT_TRUE(fx.runUntil([&] { return !detailsPayloads.empty(); }));
    EXPECT_EQ(detailsPayloads[0], user);
    EXPECT_TRUE(user->isPrivate);
    // The event says that the answer was handled, not that details were filled in: for a private
    // account it comes with isPrivate set and this flag still false.
    EXPECT_FALSE(user->loadedUserDetails);
    EXPECT_FALSE(detailsFailed);
    EXPECT_EQ(basicData, 0);
}

TEST_F(ModelServiceTest, DetailsOfAPublicUserFillBasicDataAndCounts) {
    auto user = std::make_shared<User>();
    user->id = fx.service.demoUserId();
    std::vector<std::shared_ptr<User>> payloads;
    int basicData = 0;
    auto details = user->addEventListener<UserEvent>(UserEvent::DETAILS_LOADED,
                                                     [&](UserEvent& e) { payloads.push_back(e.user); });
    auto basic = user->addEventListener(UserEvent::BASIC_DATA_LOADED, [&] { ++basicData; });
    user->loadUserDetails();
    user->loadUserDetails();  // in flight
    ASSERT_TRUE(fx.runUntil([&] { return !payloads.empty(); }));
    EXPECT_EQ(payloads[0], user);
    // The one answer fills the basic data too, so that event comes once although loadUserDetails
    // was called twice.
    EXPECT_EQ(basicData, 1);
    EXPECT_EQ(user->userName, fx.service.demoUserName());
    EXPECT_GT(user->photoCount, 0);
    EXPECT_GT(user->followingCount, 0);
    EXPECT_FALSE(user->isPrivate);

    user->loadUserDetails();  // cached: no payload
    ASSERT_EQ(payloads.size(), 2u);
    // A null user marks an answer from data already held, so listeners must check the payload
    // before using it.
    EXPECT_EQ(payloads[1], nullptr);
    EXPECT_EQ(fx.requests("/v1/users/" + user->id).size(), 1u);
}

TEST_F(ModelServiceTest, DetailsBringTheBioOfAnAccountFirstMetInAComment) {
    auto known = std::make_shared<User>();
    known->id = fx.service.demoUserId();
    int loaded = 0;
    auto knownLoaded = known->addEventListener(UserEvent::DETAILS_LOADED, [&] { ++loaded; });
    known->loadUserDetails();
    ASSERT_TRUE(fx.runUntil([&] { return loaded == 1; }));
    ASSERT_TRUE(known->bio && !known->bio->empty());

    // Met in a comment first: name and picture, no bio.
    auto writer = std::make_shared<User>();
    writer->loadUserBasicData(known->id, known->userName, std::nullopt, std::nullopt, known->profilePictureURL,
                              std::nullopt);
    auto writerLoaded = writer->addEventListener(UserEvent::DETAILS_LOADED, [&] { ++loaded; });
    writer->loadUserDetails();
    ASSERT_TRUE(fx.runUntil([&] { return loaded == 2; }));
    EXPECT_EQ(writer->bio, known->bio);
    EXPECT_EQ(writer->photoCount, known->photoCount);
}

TEST_F(ModelServiceTest, AFollowOrUnfollowLoadsTheFollowerCountAgain) {
    const auto seed = fx.service.seedInfo();
    ASSERT_FALSE(seed.noPostsIds.empty());
    const std::string id = seed.noPostsIds.front();
    fx.service.unfollow(seed.demoUserId, id);
    auto user = userWithID(id);
    int details = 0, relationship = 0, changed = 0;
    auto detailsLoaded = user->addEventListener(UserEvent::DETAILS_LOADED, [&] { ++details; });
    auto relationshipLoaded = user->addEventListener(UserEvent::RELATIONSHIP_WITH_USER_LOADED, [&] { ++relationship; });
    user->loadUserDetails();
    user->loadRelationshipWithUser();
    ASSERT_TRUE(fx.runUntil([&] { return details == 1 && relationship == 1; }));
    ASSERT_EQ(user->outgoingRelationshipStatus, "none");
    const int before = user->followersCount;

    for (int expected : {before + 1, before}) {
        PhotoBackend::instance().changeUserFollowState(user, [&] { ++changed; }, [] {});
        const int seen = details;
        ASSERT_TRUE(fx.runUntil([&] { return details == seen + 1; }));
        EXPECT_EQ(user->followersCount, expected);
    }
    EXPECT_EQ(changed, 2);
}

TEST_F(ModelServiceTest, UserByUserName) {
    // The instance has to be created before instance() is used.
    UsersAndTagsCache::initInstance();
    auto& cache = UsersAndTagsCache::instance();
    const std::string name = fx.service.seedInfo().dottedName;
    // The user comes back at once, still empty, while the search runs; callers hold the object and
    // wait for its event.
    auto found = cache.getUserByUserName(name);
    EXPECT_EQ(cache.getUserByUserName(name), found);  // before the answer too
    EXPECT_FALSE(found->loadedUserBasicData);
    found->fetchMorePhotos();  // no id yet: asks nothing
    EXPECT_FALSE(found->isFetchingMorePhotos());

    bool loaded = false;
    // Subscribing after the lookup is early enough, because the answer is delivered only once the
    // loop runs.
    auto subscription = found->addEventListener(UserEvent::BASIC_DATA_LOADED, [&] { loaded = true; });
    ASSERT_TRUE(fx.runUntil([&] { return loaded; }));
    EXPECT_EQ(found->userName, name);
    EXPECT_FALSE(found->id.empty());
    const auto search = fx.requests("/v1/users/search");
    // Two lookups of the same name share one user and so send one search.
    ASSERT_EQ(search.size(), 1u);
    EXPECT_EQ(ServiceFixture::value(search[0].query, "q"), name);

    auto nobody = cache.getUserByUserName("no_such_account_anywhere");
    std::shared_ptr<User> failedUser;
    auto failedSub = nobody->addEventListener<UserEvent>(UserEvent::BASIC_DATA_LOAD_FAILED,
                                                         [&](UserEvent& e) { failedUser = e.user; });
    ASSERT_TRUE(fx.runUntil([&] { return failedUser != nullptr; }));
    EXPECT_EQ(failedUser, nobody);
    // A name that is not found also closes the photo stream, since without an id there is nothing
    // to page through.
    EXPECT_TRUE(nobody->noMorePhotos);
    EXPECT_FALSE(nobody->loadedUserBasicData);
}

// The search answers accounts that are merely alike, and not always the exact one first.
TEST_F(ModelServiceTest, UserByUserNameTakesOnlyTheAccountOfThatName) {
    const std::string dotted = fx.service.seedInfo().dottedName;  // "lena.hoffmann"
    const std::string upper = [&] {
        std::string name = dotted;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }();
    const nlohmann::json lookalike = {{"id", "990001"}, {"username", dotted + "_fan"}, {"profile_picture", ""}};
    struct Case {
        std::string wanted;
        // Null means that the service's own answer is left as it is.
        nlohmann::json putFirst;  // records the answer lists before the service's own
        bool found;
    };
    // The cases cover a lookalike listed ahead of the right account, a name in other letter case,
    // which still matches, a mere beginning of a name, and a name one letter too long. The last
    // two must fail although the service or the added record offers something similar.
    const std::vector<Case> cases = {
        {dotted, nlohmann::json::array({lookalike}), true},
        {upper, nullptr, true},
        {dotted.substr(0, dotted.find('.')), nullptr, false},  // "lena": the service offers only "lena.hoffmann"
        {dotted + "x", nlohmann::json::array({lookalike}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        // Otherwise the lookalike added for one case would still be in the answers of the next.
        fx.service.clearFaults();
        if (!c.putFirst.is_null()) {
            auto extra = fault("/v1/users/search/?", FaultKind::ExtraRecords);
            extra.records = c.putFirst;
            fx.service.addFault(extra);
        }
        auto user = std::make_shared<User>();
        bool loaded = false, failed = false;
        auto onLoaded = user->addEventListener(UserEvent::BASIC_DATA_LOADED, [&] { loaded = true; });
        auto onFailed = user->addEventListener(UserEvent::BASIC_DATA_LOAD_FAILED, [&] { failed = true; });
        user->loadUserDataByUsername(c.wanted);
        // Waiting for either event lets a wrong outcome show up as a failed comparison below
        // instead of a timeout.
        ASSERT_TRUE(fx.runUntil([&] { return loaded || failed; }));
        EXPECT_EQ(loaded, c.found);
        if (c.found) {
            // The user takes the service's spelling: asking in capitals still gives the name in
            // its stored form.
            EXPECT_EQ(user->userName, dotted);
            EXPECT_NE(user->id, lookalike["id"]);
            EXPECT_FALSE(user->id.empty());
        } else {
            EXPECT_TRUE(user->id.empty());
            EXPECT_TRUE(user->noMorePhotos);
        }
    }
}

TEST_F(ModelServiceTest, TagDetailsAndPhotos) {
    auto tag = std::make_shared<Tag>(fx.service.seedInfo().popularTag);
    std::vector<std::shared_ptr<Tag>> payloads;
    auto details = tag->addEventListener<TagEvent>(TagEvent::DETAILS_LOADED, [&](TagEvent& e) { payloads.push_back(e.tag); });
    tag->loadTagDetails();
    ASSERT_TRUE(fx.runUntil([&] { return !payloads.empty(); }));
    EXPECT_EQ(payloads[0], tag);
    EXPECT_GT(tag->photoCount, 0);
    tag->loadTagDetails();
    ASSERT_EQ(payloads.size(), 2u);
    // A repeated call is answered from the held details and, as with users, carries no tag.
    EXPECT_EQ(payloads[1], nullptr);

    bool complete = false;
    auto page = tag->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, [&] { complete = true; });
    tag->fetchMorePhotos();
    ASSERT_TRUE(fx.runUntil([&] { return complete; }));
    // One page holds at most 20 photos: a tag with 45 would give 20 here, one with 7 would give
    // all 7.
    EXPECT_EQ(tag->getPhotoCount(), std::min(20, tag->photoCount));
    // The tags are those read into each photo, so this checks both that the page belongs to the
    // tag and that the tag was recognised in the photo.
    for (const auto& photo : tag->getPhotos())
        EXPECT_NE(std::find(photo->usersAndTags.tags.begin(), photo->usersAndTags.tags.end(), tag->id),
                  photo->usersAndTags.tags.end())
            << photo->caption;
}

}  // namespace
}  // namespace halvane::test
