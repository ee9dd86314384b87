/*
 * Drives the comments view through frames, taps and direct calls, and checks its list, its sliding
 * strip of a writer's photos and the notice for a photo without comments. Tests fill the photo's
 * comments and hand the photo to the view, which lists them newest first in a collection of its
 * own. Rows are looked at only after a frame has passed, since the list binds them during layout.
 * Strip slides are followed through stripState(), and 61 frames cover one whole slide.
 */
#include "PhotoStreamView/CommentsView.h"

#include "CommentsFixture.h"
#include "app/Constants.h"
#include "PhotoStreamView/CommentsListItemRenderer.h"
#include "graphics/ImageRepository.h"

#include <cmath>

namespace halvane::test {
namespace {

class CommentsViewTest : public CommentsTest {
protected:
    void SetUp() override {
        CommentsTest::SetUp();
        // The view works against the host screen of the base fixture, where its requests to leave
        // are counted. As a member of the derived class, `view` is released before that screen is
        // destroyed.
        view = stage->addChild(std::make_shared<CommentsView>(screen));
        photo = std::make_shared<Photo>();
        photo->id = "1_1";
    }

    // Fills the view with these comments, in the order the photo holds them.
    void showComments(std::vector<std::shared_ptr<Comment>> comments) {
        photo->comments = std::move(comments);
        view->showComments(photo);
        frames(1);
    }
    // Null when the list has bound no renderer there, for instance for a row out of sight, so
    // tests assert on it before use.
    CommentsListItemRenderer* row(int index) {
        return dynamic_cast<CommentsListItemRenderer*>(view->commentList()->itemRendererAt(index));
    }
    // Reads the view's collection and not the bound rows, so comments out of sight are included,
    // in displayed order.
    std::vector<std::string> listedTexts() {
        std::vector<std::string> texts;
        for (const auto& item : view->comments()->items()) texts.push_back(item.get<Comment>()->text);
        return texts;
    }
    std::vector<std::shared_ptr<Comment>> manyComments(int count) {
        std::vector<std::shared_ptr<Comment>> made;
        for (int i = 0; i < count; ++i) made.push_back(comment("comment number " + std::to_string(i)));
        return made;
    }
    void expectStripAt(double y) {
        EXPECT_EQ(view->userPhotoStrip()->y(), y);
    }

    std::shared_ptr<CommentsView> view;
    std::shared_ptr<Photo> photo;
};

TEST_F(CommentsViewTest, NewestHeldLastIsListedFirstAndLongRowsGrow) {
    // 25 × 16 characters make 400, enough to outgrow the picture's height in a view 486 pixels
    // wide.
    std::string wrapping;
    for (int i = 0; i < 25; ++i) wrapping += "words that wrap ";
    showComments({comment("A"), comment(wrapping), comment("C")});
    EXPECT_EQ(listedTexts(), (std::vector<std::string>{"C", wrapping, "A"}));
    for (int i = 0; i < 3; ++i) ASSERT_NE(row(i), nullptr) << i;
    const int constant = Constants::COMMENT_PROFILE_PICTURE_ROTATED_WIDTH;
    EXPECT_EQ(row(0)->layoutHeight(), constant);
    EXPECT_GT(row(1)->layoutHeight(), constant);
    // Once the text needs more room than the constant, the row takes its height from the comment's
    // content; short rows stay at the constant.
    EXPECT_EQ(row(1)->layoutHeight(), row(1)->commentView()->height());
    EXPECT_EQ(row(2)->layoutWidth(), view->viewWidth());
    EXPECT_EQ(view->viewWidth(), int(540 * 0.9));

    // Comments the photo gains later show only when the view is filled again.
    photo->comments.push_back(comment("D"));
    frames(1);
    EXPECT_EQ(view->comments()->length(), 3);
    view->showComments(photo);
    EXPECT_EQ(listedTexts().front(), "D");
}

TEST_F(CommentsViewTest, ShortRowsKeepTheConstantHeightWhetherOrNotThePictureIsHeld) {
    // Pictures the repository already holds arrive at their own size within the binding.
    auto first = comment("held", "bob");
    auto second = comment("not held", "dave_m");
    auto third = comment("held too", "carla");
    // Only the pictures of the first and third comment are fetched beforehand. The view lists in
    // reverse, yet the middle comment stays at row 1, the one whose picture still has to arrive.
    int delivered = 0;
    for (const auto& held : {first, third}) {
        ImageRepository::instance().getImageWithUrl(held->senderProfilePictureURL,
                                                    [&](const std::string&, const auto&) { ++delivered; });
    }
    ASSERT_TRUE(runUntil(tasks, [&] { return delivered == 2; }));

    showComments({first, second, third});
    const double constant = Constants::COMMENT_PROFILE_PICTURE_ROTATED_WIDTH;
    // Row tops lie one constant plus one gap apart, so row 2 must start two steps below row 0. A
    // row that took its picture's own size would push the later ones down.
    const double step = constant + view->commentList()->layout().gap();
    auto expectEvenRows = [&] {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(row(i), nullptr);
            EXPECT_EQ(row(i)->layoutHeight(), constant);
            EXPECT_DOUBLE_EQ(row(i)->y(), row(0)->y() + i * step);
            const auto& picture = *row(i)->commentView()->getProfilePicture();
            // A picture without an image yet is skipped, so the same check can run before and
            // after the download.
            if (picture.image()) {
                EXPECT_EQ(picture.height(), constant);
            }
        }
    };
    expectEvenRows();
    // The picture that was downloading arrives into its square too.
    ASSERT_TRUE(framesUntil([&] { return row(1)->commentView()->getProfilePicture()->image() != nullptr; }));
    expectEvenRows();
}

TEST_F(CommentsViewTest, WritersStripIsCentredOnThePictureAndStaysOnScreen) {
    showComments({comment("first", "demo", host.service.demoUserId())});
    const double stripHeight = Constants::STRIP_HEIGHT;
    struct Case {
        double rowY, pictureHeight, expectedY;
    };
    // The expected y is the picture's centre minus half the strip, held between 0 and 960 minus
    // the strip's height. A picture of 64 at 400 has its centre at 432; at 930 the centre is 962,
    // already below the stage.
    const Case cases[] = {
        {400, 64, 400 + 32 - stripHeight / 2},
        {10, 64, 0},                      // near the top: held at the top edge
        {930, 64, 960 - stripHeight},     // near the bottom: pulled up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowY);
        view->onUserProfileImageClick(photo->comments[0], {27, c.rowY}, {c.pictureHeight, c.pictureHeight});
        expectStripAt(std::trunc(c.expectedY));
        EXPECT_EQ(view->stripState(), CommentsView::StripState::SlidingIn);
    }
}

TEST_F(CommentsViewTest, TappedPictureSlidesTheStripInAndTheDimSlidesItOut) {
    showComments(manyComments(30));
    // In a scrolled list a row's place on the stage differs from its place in the content; the
    // strip must follow the place on the stage.
    view->commentList()->setVerticalScrollPosition(150);
    frames(1);
    // The first row in view, wherever the list has scrolled it.
    CommentsListItemRenderer* tapped = nullptr;
    for (auto* renderer : view->commentList()->activeItemRenderers()) {
        auto* candidate = dynamic_cast<CommentsListItemRenderer*>(renderer);
        const double y = candidate->getBounds(nullptr).y;
        // Rows cut off by the list's upper edge are passed over. Of the rest the smallest y wins,
        // whatever order the renderers are held in.
        if (y >= view->commentList()->y() && (!tapped || y < tapped->getBounds(nullptr).y)) tapped = candidate;
    }
    ASSERT_NE(tapped, nullptr);
    const auto& picture = *tapped->commentView()->getProfilePicture();
    const runtime::Rectangle onStage = picture.getBounds(nullptr);
    tapOn(picture);
    ASSERT_EQ(view->stripState(), CommentsView::StripState::SlidingIn);
    expectStripAt(std::trunc(std::max(0.0, onStage.y + onStage.height / 2 - Constants::STRIP_HEIGHT / 2.0)));
    EXPECT_EQ(view->userPhotoStrip()->photoStream()->id, tapped->data().get<Comment>()->senderID);

    // About half way through the slide: the dim is partly faded in and the strip is still to the
    // right of its resting place at x 0.
    frames(30);
    EXPECT_NEAR(view->userPhotoStripBackground()->alpha(), 0.35, 0.02);
    EXPECT_GT(view->userPhotoStrip()->x(), 0);
    frames(31);
    EXPECT_EQ(view->stripState(), CommentsView::StripState::Shown);
    EXPECT_DOUBLE_EQ(view->userPhotoStrip()->x(), 0);
    EXPECT_DOUBLE_EQ(view->userPhotoStripBackground()->alpha(), CommentsView::DIM_ALPHA);

    tap(*stage, 270, 5);  // the dim above the strip
    EXPECT_EQ(view->stripState(), CommentsView::StripState::SlidingOut);
    frames(61);
    EXPECT_EQ(view->stripState(), CommentsView::StripState::Hidden);
    EXPECT_FALSE(view->userPhotoStripContainer()->visible());
    // Out of sight, the strip holds no photos.
    EXPECT_TRUE(view->userPhotoStrip()->photosList()->activeItemRenderers().empty());
}

TEST_F(CommentsViewTest, AtRestTheScreenListensToNoFrameSoTheLoopCanSleep) {
    auto listening = [&] { return view->hasEventListener(runtime::Event::ENTER_FRAME); };
    showComments(manyComments(30));
    EXPECT_TRUE(listening());  // the slide that opens the screen starts next
    // Moving the view by hand imitates the slide. While y changes from frame to frame the view
    // keeps listening; after three frames at rest it must have stopped.
    for (int y : {400, 200, 0}) {
        view->setY(y);
        frames(1);
    }
    EXPECT_TRUE(listening());
    frames(3);
    EXPECT_FALSE(listening());

    view->onUserProfileImageClick(photo->comments[3], {27, 300}, {64, 64});
    EXPECT_TRUE(listening());
    frames(61);
    EXPECT_EQ(view->stripState(), CommentsView::StripState::Shown);
    frames(3);
    EXPECT_FALSE(listening());
    tap(*stage, 270, 5);
    frames(61);
    EXPECT_EQ(view->stripState(), CommentsView::StripState::Hidden);
    frames(3);
    EXPECT_FALSE(listening());
}

TEST_F(CommentsViewTest, APhotoOfAListAnswerListsAllItsCommentsAsTheyArrive) {
    auto posted = postedPhoto("many words about it");
    int sent = 0;
    for (int i = 0; i < 12; ++i) {  // one after another, so that the service keeps their order
        Instagram::instance().submitComment(
            posted, "comment " + std::to_string(i), [&](InstagramURLLoader&) { ++sent; },
            [](InstagramURLLoader&, runtime::Event&) {});
        ASSERT_TRUE(runUntil(tasks, [&] { return sent == i + 1; }));
    }
    // As a list answer brings it: its count, and its latest eight comments.
    posted->commentCount = 12;
    for (int i = 4; i < 12; ++i) posted->comments.push_back(comment("comment " + std::to_string(i)));

    view->showComments(posted);
    frames(1);
    EXPECT_EQ(view->comments()->items().size(), 8u);
    // Ends at 12 and not at 8 + 12 = 20, so the answer takes the place of the comments shown
    // before.
    ASSERT_TRUE(runUntil(tasks, [&] { return view->comments()->items().size() == 12; }));
    frames(1);
    EXPECT_EQ(view->comments()->items().front().get<Comment>()->text, "comment 11");
    EXPECT_EQ(view->comments()->items().back().get<Comment>()->text, "comment 0");
    EXPECT_EQ(requestCount("GET", "/v1/media/" + posted->id + "/comments"), 1);

    // A photo that holds them all asks for nothing.
    view->showComments(posted);
    // Waiting first gives a needless second request time to reach the log before the count is
    // taken.
    settleRequests();
    EXPECT_EQ(requestCount("GET", "/v1/media/" + posted->id + "/comments"), 1);
}

TEST_F(CommentsViewTest, APhotoWithoutCommentsSaysSoInsteadOfAnEmptyPage) {
    showComments({});
    ASSERT_TRUE(view->emptyLabel());
    EXPECT_TRUE(view->emptyLabel()->visible());
    EXPECT_EQ(view->emptyLabel()->getText(), std::string(CommentsView::NO_COMMENTS_TEXT));
    const runtime::Rectangle bounds = view->emptyLabel()->getBounds(nullptr);
    EXPECT_NEAR(bounds.x + bounds.width / 2, stage->stageWidth() / 2, 1);
    EXPECT_GT(bounds.width, 0);

    // Comments to show, or still to come: no notice.
    showComments({comment("the first one")});
    EXPECT_FALSE(view->emptyLabel()->visible());
    // Three counted and none held means comments are on their way, so the notice must stay hidden.
    // The request this starts is settled below.
    photo->commentCount = 3;
    showComments({});
    EXPECT_FALSE(view->emptyLabel()->visible());
    settleRequests();
}

TEST_F(CommentsViewTest, BackClosesTheStripFirstThenLeaves) {
    showComments({comment("only")});
    view->onUserProfileImageClick(photo->comments[0], {27, 300}, {64, 64});
    frames(61);
    // The first call finds the strip open and only starts its slide out. The second comes with no
    // frame between, while the strip is still sliding, and goes through to the host.
    view->goBack();
    EXPECT_EQ(view->stripState(), CommentsView::StripState::SlidingOut);
    EXPECT_EQ(screen.commentsHidden, 0);
    view->goBack();
    EXPECT_EQ(screen.commentsHidden, 1);
    // The up button leaves too.
    tapOn(*view->upButton());
    EXPECT_EQ(screen.commentsHidden, 2);
    // The button is turned to point up and sits in the bottom-left corner.
    const runtime::Rectangle up = view->upButton()->getBounds(nullptr);
    EXPECT_NEAR(up.x, Constants::DISTANCE_BETWEEN_CONTROLS, 1);
    EXPECT_NEAR(up.y + up.height, 960 - Constants::DISTANCE_BETWEEN_CONTROLS, 1);
}

TEST_F(CommentsViewTest, HidingKeepsTheScrollPositionAndTheStrip) {
    showComments(manyComments(40));
    view->commentList()->setVerticalScrollPosition(220);
    view->onUserProfileImageClick(photo->comments[3], {27, 300}, {64, 64});
    frames(61);
    view->setVisible(false);
    // Hiding takes the provider off the list, so the view itself has to remember the scroll
    // position and put it back when it is shown again.
    EXPECT_EQ(view->commentsListScrollingPosition(), 220);
    EXPECT_EQ(view->commentList()->dataProvider(), nullptr);
    EXPECT_FALSE(view->userPhotoStripContainer()->visible());
    frames(2);
    view->setVisible(true);
    frames(1);
    EXPECT_EQ(view->commentList()->verticalScrollPosition(), 220);
    EXPECT_EQ(view->stripState(), CommentsView::StripState::Shown);
    EXPECT_TRUE(view->userPhotoStripContainer()->visible());
    EXPECT_DOUBLE_EQ(view->userPhotoStrip()->x(), 0);

    // The same photo opened again keeps its position; another one opens at its newest comments,
    // its strip put away at once.
    view->setVisible(false);
    frames(1);
    view->showComments(photo);
    view->setVisible(true);
    frames(1);
    EXPECT_EQ(view->commentList()->verticalScrollPosition(), 220);
    view->setVisible(false);
    frames(1);
    // The position belongs to the photo: 220 survives reopening the first one, while this one must
    // start at 0.
    auto other = std::make_shared<Photo>();
    other->comments = manyComments(40);
    view->showComments(other);
    view->setVisible(true);
    frames(1);
    EXPECT_EQ(view->commentList()->verticalScrollPosition(), 0);
    EXPECT_FALSE(view->userPhotoStripContainer()->visible());
}

TEST_F(CommentsViewTest, TouchThatBecomesAScrollOpensNothing) {
    auto mentions = comment("hi @carla look at #boats");
    showComments(manyComments(20));
    // Held last and so listed first: row 0 is the comment with mentions, and both drags begin on
    // it.
    photo->comments.push_back(mentions);
    view->showComments(photo);
    frames(1);
    ASSERT_NE(row(0), nullptr);
    const runtime::Point picture = centreOf(*row(0)->commentView()->getProfilePicture());
    const runtime::Point caption = centreOf(*row(0)->commentView()->getCaption());
    for (runtime::Point start : {picture, caption}) {
        drag(*stage, start, {start.x, start.y - 250}, 12);
        frames(90);
    }
    EXPECT_EQ(view->stripState(), CommentsView::StripState::Hidden);
    EXPECT_TRUE(navigator.mentions.empty());

    // A tap on the caption with mentions opens them.
    view->commentList()->setVerticalScrollPosition(0);
    // The frame lays out row 0 again after the jump to the top, so the tap finds it in place.
    frames(1);
    tapOn(*row(0)->commentView()->getCaption());
    ASSERT_EQ(navigator.mentions.size(), 1u);
    // The signs are stripped: "@carla" arrives as "carla" and "#boats" as "boats".
    EXPECT_EQ(navigator.mentions[0].userNames, (std::vector<std::string>{"carla"}));
    EXPECT_EQ(navigator.mentions[0].tags, (std::vector<std::string>{"boats"}));
}

TEST_F(CommentsViewTest, OneWriterIsOneCachedUserFetchedOnce) {
    const std::string writerID = host.service.demoUserId();
    showComments({comment("one", "demo", writerID), comment("two", "demo", writerID)});
    view->onUserProfileImageClick(photo->comments[0], {27, 300}, {64, 64});
    auto first = view->userPhotoStrip()->photoStream();
    // The first load has to be complete before the strip closes, so that the second opening meets
    // a user whose photos are already held.
    ASSERT_TRUE(framesUntil([&] { return first->loadedPhotos; }));
    view->goBack();
    frames(61);
    view->onUserProfileImageClick(photo->comments[1], {27, 300}, {64, 64});
    frames(5);
    // The same object, not merely an equal one: both comments lead to the one cached user of this
    // ID.
    EXPECT_EQ(view->userPhotoStrip()->photoStream(), first);
    settleRequests();
    EXPECT_EQ(requestCount("GET", "/v1/users/" + writerID + "/media/recent/"), 1);
}

}  // namespace
}  // namespace halvane::test

namespace halvane::test {
namespace {

TEST_F(CommentsViewTest, RowsAreLaidOutAsTheySlideIntoSight) {
    // Placed below the stage before it is filled, so no row is in sight and none is bound,
    // although showComments() lets a frame pass.
    view->setY(960);  // below the screen, where the slide starts
    showComments(manyComments(30));
    EXPECT_TRUE(view->commentList()->activeItemRenderers().empty());
    std::size_t previous = 0;
    // First 260, then 560, then all 960 pixels of the stage are covered, and each step must bind
    // more rows than the one before.
    for (double y : {700.0, 400.0, 0.0}) {
        view->setY(y);
        frames(1);
        const std::size_t bound = view->commentList()->activeItemRenderers().size();
        EXPECT_GT(bound, previous) << y;
        previous = bound;
    }
}

}  // namespace
}  // namespace halvane::test
