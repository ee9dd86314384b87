/*
 * Checks the overlay that lies over a single photo: its header, the like, unlike and comment
 * buttons, and the counts. loadPhoto() shows what the photo already holds, and the buttons stay
 * disabled until the likes and comments have arrived, which photo->loadedChangingData tells. Most
 * tests wait for that through showLoaded(), then tap and compare the photo, the overlay and the
 * service's request log. Calls that leave the overlay are read from the recording screen and
 * navigator.
 */
#include "PhotoStreamView/PhotoOverlay.h"

#include "CommentsFixture.h"
#include "model/PhotoEvent.h"

namespace halvane::test {
namespace {

class PhotoOverlayTest : public CommentsTest {
protected:
    void SetUp() override {
        CommentsTest::SetUp();
        owner = std::make_shared<User>();
        // Carries the same id as the userID of the posted photos, which makes this stream the one
        // of the photo's owner. The title test relies on that.
        owner->loadUserBasicData(host.service.demoUserId(), host.service.demoUserName(), std::nullopt, std::nullopt,
                                 "", std::nullopt);
        overlay = stage->addChild(std::make_shared<PhotoOverlay>(screen));
    }

    // Shows the photo and waits for its likes and comments.
    void showLoaded(const std::shared_ptr<Photo>& photo, std::shared_ptr<PhotoStream> stream = nullptr) {
        // Without a stream, the photo is shown as part of its owner's own.
        overlay->loadPhoto(stream ? stream : owner, photo);
        ASSERT_TRUE(framesUntil([&] { return photo->loadedChangingData; }));
        // The flag belongs to the photo; one more frame lets the overlay lay out what has arrived
        // before a test reads or taps it.
        frames(1);
    }
    std::string likesPath(const Photo& photo) const { return "/v1/media/" + photo.id + "/likes"; }

    std::shared_ptr<User> owner;
    std::shared_ptr<PhotoOverlay> overlay;
};

TEST_F(PhotoOverlayTest, ButtonsWaitForTheDetailsThenShowTheCounts) {
    auto photo = postedPhoto();
    // Loaded directly and not through showLoaded(), since the state before the details arrive is
    // what the first checks are about.
    overlay->loadPhoto(owner, photo);
    frames(1);
    EXPECT_TRUE(overlay->likeButton()->visible());
    EXPECT_FALSE(overlay->likeButton()->enabled());
    EXPECT_FALSE(overlay->unlikeButton()->visible());
    EXPECT_FALSE(overlay->commentButton()->enabled());
    EXPECT_FALSE(overlay->likeCount()->visible());
    EXPECT_FALSE(overlay->commentCount()->visible());

    ASSERT_TRUE(framesUntil([&] { return photo->loadedChangingData; }));
    frames(1);
    EXPECT_TRUE(overlay->likeButton()->enabled());
    EXPECT_TRUE(overlay->commentButton()->enabled());
    EXPECT_EQ(overlay->likeCount()->getText(), std::to_string(photo->likeCount));
    EXPECT_EQ(overlay->commentCount()->getText(), std::to_string(photo->commentCount));
    EXPECT_TRUE(overlay->likeCount()->visible());
    // The header holds the owner, the age and the caption.
    EXPECT_EQ(overlay->header()->captionText(), "Sunset with @bob #sea");
    EXPECT_EQ(overlay->header()->userNameAndTimeText(), host.service.demoUserName() + " - 3 hours ago");
    // Laid out in the bands: header above, buttons and counts below.
    EXPECT_LT(overlay->header()->y() + overlay->header()->height(), screen.availableSpace);
    // The lower band starts at 960 - 220 = 740.
    EXPECT_GE(overlay->likeButton()->y(), 960 - screen.availableSpace);
    // The count has to start below the middle of the button, so it may still overlap the button's
    // lower half.
    EXPECT_GT(overlay->likeCount()->y(), overlay->likeButton()->y() + overlay->likeButton()->height() * 0.5);
    EXPECT_LT(overlay->likeButton()->x(), overlay->commentButton()->x());
}

TEST_F(PhotoOverlayTest, DoubleLikeSendsOneRequestAndShowsUnlike) {
    auto photo = postedPhoto();
    showLoaded(photo);
    const int likesBefore = photo->likeCount;
    tapOn(*overlay->likeButton());
    // No frame runs between the two taps, so the first request is still open and the second tap
    // has to be swallowed.
    tapOn(*overlay->likeButton());
    EXPECT_TRUE(overlay->processingLike());
    ASSERT_TRUE(framesUntil([&] { return !overlay->processingLike(); }));
    settleRequests();
    EXPECT_EQ(requestCount("POST", likesPath(*photo)), 1);
    // The static counter, which the fixture sets to zero before the test.
    EXPECT_EQ(PhotoStreamScreen::likesCount, 1);
    EXPECT_TRUE(photo->doesUserLike);
    EXPECT_EQ(photo->likeCount, likesBefore + 1);
    EXPECT_EQ(overlay->likeCount()->getText(), std::to_string(likesBefore + 1));
    EXPECT_FALSE(overlay->likeButton()->visible());
    EXPECT_TRUE(overlay->unlikeButton()->visible());

    // The service holds the like: a fresh load of the details says so.
    auto again = std::make_shared<Photo>();
    // Only the id is filled in, so whatever this photo knows about the like must have come from
    // the service.
    again->id = photo->id;
    again->loadChangingData();
    ASSERT_TRUE(runUntil(tasks, [&] { return again->loadedChangingData; }));
    EXPECT_TRUE(again->doesUserLike);

    // The unlike button has only just become visible; a frame lays it out before its centre is
    // used for the tap.
    frames(1);
    tapOn(*overlay->unlikeButton());
    ASSERT_TRUE(framesUntil([&] { return !overlay->processingLike(); }));
    EXPECT_EQ(requestCount("DELETE", likesPath(*photo)), 1);
    EXPECT_FALSE(photo->doesUserLike);
    EXPECT_TRUE(overlay->likeButton()->visible());
}

TEST_F(PhotoOverlayTest, FailedLikeLeavesEverythingAndTakesTheNextTap) {
    auto photo = postedPhoto();
    showLoaded(photo);
    const int likesBefore = photo->likeCount;
    LogCapture log;
    photoservice::Fault failure;
    failure.pathPattern = "/v1/media/.*/likes";
    failure.kind = photoservice::FaultKind::ErrorStatus;
    failure.status = 500;
    // Only the first matching request fails, so the second tap below gets through.
    failure.times = 1;
    // Added after the details have loaded, so that none of those requests can use up the single
    // failure.
    host.service.addFault(failure);

    tapOn(*overlay->likeButton());
    // The flag has to fall after a failure as well, or the next tap would be ignored as a double
    // one.
    ASSERT_TRUE(framesUntil([&] { return !overlay->processingLike(); }));
    EXPECT_EQ(log.count("Error liking"), 1);
    EXPECT_FALSE(photo->doesUserLike);
    EXPECT_EQ(photo->likeCount, likesBefore);
    EXPECT_TRUE(overlay->likeButton()->visible());
    EXPECT_TRUE(overlay->likeButton()->enabled());
    EXPECT_FALSE(overlay->unlikeButton()->visible());
    EXPECT_EQ(overlay->likeCount()->getText(), std::to_string(likesBefore));

    tapOn(*overlay->likeButton());
    ASSERT_TRUE(framesUntil([&] { return !overlay->processingLike(); }));
    // The failed request and the repeated one both reached the service.
    EXPECT_EQ(requestCount("POST", likesPath(*photo)), 2);
    EXPECT_TRUE(photo->doesUserLike);
    EXPECT_TRUE(overlay->unlikeButton()->visible());
}

TEST_F(PhotoOverlayTest, AnswersAfterTheOverlayWentAreIgnored) {
    auto photo = postedPhoto();
    showLoaded(photo);
    photoservice::Fault slow;
    // Matches the like as well as the details of the next photo, and the 300 ms keep both answers
    // back until the overlay is gone.
    slow.pathPattern = "/v1/media/.*";
    slow.latencyMs = 300;
    host.service.addFault(slow);
    tapOn(*overlay->likeButton());
    auto next = postedPhoto("another");
    overlay->loadPhoto(owner, next);  // its details are in flight too
    // Shows whether anything still owns the overlay. Once the stage and the fixture have let go, a
    // request in flight that held a strong reference would keep it alive and fail the check below.
    std::weak_ptr<PhotoOverlay> gone = overlay;
    overlay->removeFromParent(true);
    overlay.reset();
    EXPECT_TRUE(gone.expired());
    // The photos take their answers; the overlay is not called.
    EXPECT_TRUE(runUntil(tasks, [&] { return next->loadedChangingData && photo->doesUserLike; }));
}

TEST_F(PhotoOverlayTest, TitleAndOwnerPictureFollowTheStream) {
    auto photo = postedPhoto();
    auto tag = std::make_shared<Tag>("sea");
    struct Case {
        std::shared_ptr<PhotoStream> stream;
        std::string title;
        bool scrollsBack;
    };
    // In the owner's stream the title is the name alone, and a tap on the picture scrolls back to
    // the user. Under a tag the title starts with "#sea: ", and the tap opens the user's view
    // instead.
    const Case cases[] = {
        {owner, host.service.demoUserName(), true},
        {tag, "#sea: " + host.service.demoUserName(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        showLoaded(photo, c.stream);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the text begins with the title. The age after the dash is left open.
        EXPECT_EQ(overlay->header()->userNameAndTimeText().rfind(c.title + " - ", 0), 0u);
        // Screen and navigator keep their records across both cases, so the counts before the tap
        // serve as the base.
        const int scrolled = screen.scrolledToUser;
        const std::size_t opened = navigator.usersShown.size();
        tapOn(*overlay->header()->getProfilePicture());
        EXPECT_EQ(screen.scrolledToUser, scrolled + (c.scrollsBack ? 1 : 0));
        ASSERT_EQ(navigator.usersShown.size(), opened + (c.scrollsBack ? 0 : 1));
        if (!c.scrollsBack) {
            EXPECT_EQ(navigator.usersShown.back().user->id, photo->userID);
            // Compares pointers: the user opened has to be the cached object, not a new one with
            // the same data.
            EXPECT_EQ(navigator.usersShown.back().user,
                      UsersAndTagsCache::instance().getUserByBasicData(photo->userID, photo->userUserName,
                                                                       photo->userProfilePictureURL));
        }
    }
    // The comments button hands the photo to the screen.
    tapOn(*overlay->commentButton());
    // Neither case above touched the comments button, so this tap accounts for the only entry.
    ASSERT_EQ(screen.commentsShown.size(), 1u);
    EXPECT_EQ(screen.commentsShown[0], photo);
}

}  // namespace
}  // namespace halvane::test
