/*
 * Plays a video from the large photo list and checks both ways it ends: the stream reporting its
 * stop, and the comments slide closing it. While the video is loaded the view takes no touches;
 * either end gives them back.
 */
#include "tests/PhotoStreamView/PhotoStreamViewFixture.h"

#include "lists/PhotosListClickEvent.h"
#include "lists/PlayVideoButton.h"
#include "runtime/display/Image.h"
#include "runtime/video/VideoStream.h"

namespace halvane::test {
namespace {

TEST_F(PhotoStreamViewTest, ThePlayButtonPlaysInThePhotosSquareAndTheScreenWaitsForTheClose) {
    videoDevice->setAvailable(true);
    auto user = followedUser();
    ASSERT_TRUE(user);
    auto video = user->getPhotos()[0];
    video->isVideo = true;
    video->videoStandardResolution = PhotoImage{fx.baseURL + "/media/video.mp4", 612, 612};
    open(user, video);
    settle();

    // This image is never on the stage; all it gives the click is the play button's name.
    auto playButton = std::make_shared<runtime::Image>(nullptr);
    playButton->setName(std::string(PlayVideoButton::IMAGE_NAME));
    PhotosListClickEvent onPlay(PhotosListClickEvent::CLICK, user, video, playButton);
    view->photosList()->dispatchEvent(onPlay);
    ASSERT_TRUE(VideoControl::isAnyVideoLoaded());
    EXPECT_EQ(videoDevice->stream()->calls.front(), "play " + fx.baseURL + "/media/video.mp4");
    // The square's top adds the list wrapper's offset to that of the photo area. Its sides are
    // both W, the full width of the stage.
    const auto square = VideoControl::instance()->videoRectangle();
    EXPECT_EQ(square.x, 0);
    EXPECT_EQ(square.y, view->photoArea()->y() + view->photosListWrapper()->y());
    EXPECT_EQ(square.width, W);
    EXPECT_EQ(square.height, W);
    EXPECT_FALSE(view->touchable());

    videoDevice->stream()->report(runtime::VideoStreamStatus::PlayStop);
    EXPECT_FALSE(VideoControl::isAnyVideoLoaded());
    EXPECT_TRUE(view->touchable());

    // The comments slide closes a video first.
    view->photosList()->dispatchEvent(onPlay);
    ASSERT_TRUE(VideoControl::isAnyVideoLoaded());
    // A transition still running here would blur what the slide itself does.
    ASSERT_FALSE(view->inTransition());
    view->showCommentsView(video);
    EXPECT_FALSE(VideoControl::isAnyVideoLoaded());
    EXPECT_TRUE(view->touchable());
}

}  // namespace
}  // namespace halvane::test
