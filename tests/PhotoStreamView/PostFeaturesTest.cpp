// Posts of a Mastodon-compatible server on the account screen: several media, sensitive photos,
// alt text, gifvs and boosts, fed as records to a user of the stand-in (whose images they show).
// Also writes build/<preset>/screenshots/post-features-*.png for people to look at.

#include "PhotoStreamView/PhotoStreamViewFixture.h"

#include "PhotoStreamView/PhotoOverlay.h"
#include "PhotoStreamView/TagOverlay.h"
#include "lists/PhotoBadge.h"
#include "lists/PhotoCover.h"
#include "lists/PhotosListClickEvent.h"
#include "lists/PhotosListItemRenderer.h"
#include "lists/PhotosListPhotoItemView.h"
#include "lists/PlayVideoButton.h"
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"
#include "support/PostFixtures.h"

#include <filesystem>

namespace halvane::test {
namespace {

// Puts made-up posts in front of a followed user's own photos and works the screen through clicks,
// taps and frames. The stage size is a template parameter, so the same tour can run on a small and
// a large screen. The base class depends on those parameters, which is why inherited members are
// reached through this-> inside the template.
template <int Width, int Height>
class PostFeaturesAt : public PhotoStreamViewTestAt<Width, Height> {
protected:
    using Base = PhotoStreamViewTestAt<Width, Height>;

    // A post of the user's, newer than its photos, with media whose stills are the user's own.
    std::shared_ptr<Photo> addPost(const std::shared_ptr<User>& user, std::vector<MediaItem> media,
                                   const std::function<void(PostRecord&)>& edit = {}) {
        // Counted up before use, so the first post gets the id "9901" and the second "9902". The
        // time starts from the user's most recent photo at this moment, and the growing step keeps
        // each post newer than the one added before it.
        ++posts_;
        PostRecord post = mastodonPost("9" + std::to_string(900 + posts_), user->getMostRecentPhoto()->createdTime + posts_ * 1000,
                                       std::move(media));
        post.author = account(user->id, user->userName);
        post.author.avatarURL = user->profilePictureURL;
        // The edit runs after the author is filled in, so a boost can move that author to
        // boostedBy, and before Photo::fromPost, so its changes reach the photo.
        if (edit) edit(post);
        auto photo = Photo::fromPost(post);
        // The user and the test share this one object. cellOf() relies on that, since it compares
        // pointers and not ids.
        EXPECT_TRUE(user->addPhoto(photo));
        return photo;
    }
    // The stills of the user's own photo at that index, counted before any post was added.
    MediaItem still(const std::shared_ptr<User>& user, int index, std::string blurhash = "", std::string alt = "") {
        // Added posts stand in front of the user's own photos, so the index moves up by their
        // number. With one post added, still(user, 3) reads position 4, which is still own photo
        // 3. As an argument of addPost() it runs before that call raises posts_.
        const Photo& photo = *user->getPhotos()[static_cast<std::size_t>(index + posts_)];
        return imageItem(photo.lowResolution->url, photo.standardResolution->url, std::move(blurhash), std::move(alt));
    }

    // The large cell showing the photo.
    std::shared_ptr<PhotosListPhotoItemView> cellOf(const std::shared_ptr<Photo>& photo) {
        // Looks only at the renderers active now, so the photo must have been opened or scrolled
        // to, with a frame run since. Otherwise the test is marked as failed and the caller gets
        // null.
        for (auto* bound : this->view->photosList()->activeItemRenderers()) {
            auto* renderer = dynamic_cast<PhotosListItemRenderer*>(bound);
            if (renderer && renderer->data().template get<Photo>() == photo) return renderer->photoItemView();
        }
        ADD_FAILURE() << "no cell shows the photo";
        return nullptr;
    }
    // A tap on the large photo, on the object of that name (none: the photo itself).
    void tapPhoto(const std::shared_ptr<Photo>& photo, const std::shared_ptr<runtime::DisplayObject>& on = nullptr) {
        // The event goes straight to the list without any hit test, so it works whatever lies on
        // top of the photo. Tests that care what a finger would find use app.tap() with stage
        // coordinates instead.
        PhotosListClickEvent click(PhotosListClickEvent::CLICK, this->view->photoStream(), photo, on);
        this->view->photosList()->dispatchEvent(click);
        this->app.nextFrame();
    }
    // Waits until images are neither being loaded nor being decoded. The two are tracked apart, so
    // one being idle does not mean that the pictures are ready to show.
    void quiet() {
        this->fx.runUntil([] {
            const auto& repository = ImageRepository::instance();
            return repository.loaders().empty() && repository.decodingCount() == 0;
        });
        this->settle();
    }
    // The stage size is part of the file name, so the two sizes do not overwrite each other's
    // pictures.
    void screenshot(const std::string& name) {
        const auto folder = std::filesystem::path(HALVANE_ASSETS_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
        EXPECT_TRUE(this->app.screenshot(folder / ("post-features-" + size + "-" + name + ".png")));
    }

    // Walks one account through six pictures: an album, its alt text, its second medium, a hidden
    // photo, the same photo revealed, and a boost. Each picture is taken after quiet(), so no
    // image is caught half loaded.
    void tourThePostFeatures() {
        // The main window's gradient, which shows through the film's holes.
        auto background = std::make_shared<runtime::Quad>(Width, Height);
        // Corner 0 is white, corner 3 the darkest grey, and corners 1 and 2 share the shade
        // between.
        for (int corner = 0; corner < 4; ++corner)
            background->setVertexColor(corner, corner == 0 ? 0xFFFFFF : corner == 3 ? 0x999999 : 0xCCCCCC);
        this->stage().addChild(background);
        auto user = this->followedUser();
        ASSERT_TRUE(user);
        auto album = addPost(user, {still(user, 0, "", "Two herons standing in shallow water at dawn"),
                                         still(user, 1), still(user, 2)});
        auto hidden = addPost(user, {still(user, 3, SAMPLE_BLURHASH)},
                                   [](PostRecord& post) { post.spoiler = "Spiders, up close"; });
        auto boost = addPost(user, {still(user, 4)}, [&](PostRecord& post) {
            post.boostedBy = post.author;
            post.author = account("4711", "carla", "carla@far.test");
            // The edit runs before the boost itself is added, so only the album and the hidden
            // post stand in front. Position 6 is therefore own photo 4, the same one whose still
            // the boost shows.
            post.author.avatarURL = user->getPhotos()[6]->thumbnail->url;
        });
        this->open(user, album);
        quiet();
        screenshot("1-several-media");
        // The alt text comes before the count badge: only the first medium has one, so after
        // moving on there would be no badge to tap.
        tapPhoto(album, cellOf(album)->altTextBadge());
        quiet();
        screenshot("2-alt-text");
        tapPhoto(album, cellOf(album)->mediaCountBadge());
        quiet();
        screenshot("3-second-medium");

        // The frame after scrolling lets the list bind a cell to the photo, which cellOf() needs
        // below.
        this->view->photosList()->scrollToPhoto(hidden);
        this->app.nextFrame();
        quiet();
        screenshot("4-sensitive");
        tapPhoto(hidden, cellOf(hidden)->cover());
        quiet();
        screenshot("5-revealed");

        this->view->photosList()->scrollToPhoto(boost);
        this->app.nextFrame();
        quiet();
        screenshot("6-boost");
    }

    // Number of posts added so far. It feeds the ids and times of new posts and the index shift in
    // still(), so a post added without addPost() would put still() off by one.
    int posts_ = 0;
};

using PostFeaturesTest = PostFeaturesAt<540, 960>;

// Covers both ways to hide a photo: a spoiler text with a blurhash, and the bare sensitive flag
// without either.
TEST_F(PostFeaturesTest, ASensitivePhotoShowsItsBlurAndWarningUntilTapped) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    auto hidden = addPost(user, {still(user, 0, SAMPLE_BLURHASH)}, [](PostRecord& post) { post.spoiler = "Spiders"; });
    auto plain = addPost(user, {still(user, 1)}, [](PostRecord& post) { post.sensitive = true; });
    open(user, hidden);
    settle();

    auto cell = cellOf(hidden);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->cover()->visible());
    EXPECT_TRUE(cell->cover()->showsBlur());
    EXPECT_EQ(cell->cover()->warning()->getText(), "Spiders\nTap to show");
    EXPECT_FALSE(cell->playButton()->visible());
    // The cover is what a finger finds over the photo.
    const runtime::Point middle{W / 2.0, W / 2.0};
    // Tested in the cell's own coordinates, at the centre of the W by W photo.
    EXPECT_EQ(cell->hitTest(middle), cell->cover().get());
    // The spoiler keeps the caption back too.
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), "");

    // The first tap reveals; it does not zoom out.
    const auto bounds = cell->cover()->getBounds(&stage());
    // A real tap at the cover's centre on the stage, so the hit test and the reveal are checked
    // together.
    app.tap(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
    app.nextFrame();
    EXPECT_TRUE(hidden->revealed);
    EXPECT_FALSE(cell->cover()->visible());
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), hidden->caption);
    EXPECT_FALSE(view->inTransition());
    EXPECT_TRUE(cell->standard()->visible());
    // The same photo is clicked again, now revealed, and this time the click does start the zoom
    // out. That shows the first tap was used up by the cover.
    tapPhoto(hidden);
    EXPECT_TRUE(view->inTransition());
    // Runs the zoom to its end, so the switch back below starts from a resting grid.
    advance(PhotoStreamView::ZOOM_TIME);

    // Without a blurhash: the dark fill and the generic warning, in the grid too.
    view->switchLists(plain);
    // switchLists() went from the grid to the large list, at the other post. Its cell can be
    // looked up once the zoom is over.
    advance(PhotoStreamView::ZOOM_TIME);
    auto plainCell = cellOf(plain);
    ASSERT_TRUE(plainCell);
    EXPECT_TRUE(plainCell->cover()->visible());
    EXPECT_FALSE(plainCell->cover()->showsBlur());
    EXPECT_EQ(plainCell->cover()->warning()->getText(), "Sensitive content\nTap to show");
}

// Steps through an album of three where only the first medium has alt text, so that both the
// appearance and the loss of that badge are seen.
TEST_F(PostFeaturesTest, TheCountBadgeCyclesThroughThePostsMediaAndAltTextShowsInTheOverlay) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    auto album = addPost(user, {still(user, 0, "", "Two herons at dawn"), still(user, 1), still(user, 2)});
    open(user, album);
    quiet();

    auto cell = cellOf(album);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->mediaCountBadge()->visible());
    EXPECT_EQ(cell->mediaCountBadge()->text(), "1/3");
    EXPECT_EQ(cell->standard()->photoURL(), album->standardResolution->url);
    ASSERT_TRUE(cell->altTextBadge()->visible());
    // In the top corners, clear of the play button's middle.
    EXPECT_GT(cell->mediaCountBadge()->x(), W / 2.0);
    EXPECT_LT(cell->altTextBadge()->x(), W / 2.0);

    tapPhoto(album, cell->altTextBadge());
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), "Alt text: Two herons at dawn");
    EXPECT_FALSE(view->inTransition());

    tapPhoto(album, cell->mediaCountBadge());
    // The index counts from 0 and the badge from 1, so index 1 reads "2/3". moreMedia leaves out
    // the first medium, which the photo itself holds, so the second one is moreMedia[0].
    EXPECT_EQ(album->shownMediumIndex, 1);
    EXPECT_EQ(cell->mediaCountBadge()->text(), "2/3");
    EXPECT_EQ(cell->standard()->photoURL(), album->moreMedia[0].standardResolution->url);
    // The second has no alt text: the caption is back, the badge gone.
    EXPECT_FALSE(cell->altTextBadge()->visible());
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), album->caption);
    quiet();
    // The new URL is set at once, but the picture arrives later; quiet() gives it time to load and
    // decode.
    EXPECT_TRUE(cell->standard()->image());

    // Real taps on the stage: the badge is what the finger finds.
    const auto tapOn = [&](const runtime::DisplayObject& target) {
        // The bounds are taken anew for each tap, in stage coordinates as app.tap() wants them.
        const auto bounds = target.getBounds(&stage());
        app.tap(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
        app.nextFrame();
    };
    tapOn(*cell->mediaCountBadge());
    EXPECT_EQ(cell->mediaCountBadge()->text(), "3/3");
    // From the last medium the badge goes round to the first: 3/3 becomes 1/3, and the alt text
    // badge is back for the tap after it.
    tapOn(*cell->mediaCountBadge());
    EXPECT_EQ(cell->mediaCountBadge()->text(), "1/3");
    tapOn(*cell->altTextBadge());
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), "Alt text: Two herons at dawn");
    EXPECT_FALSE(view->inTransition());
    // The strips and the grid keep showing the first.
    tapPhoto(album, cell->mediaCountBadge());
    view->switchLists(album);
    advance(PhotoStreamView::ZOOM_TIME);
    EXPECT_TRUE(view->ninePhotosList()->visible());
}

// One post holds a gifv and then a video, so the same click must lead to different play calls
// depending on the medium shown.
TEST_F(PostFeaturesTest, AGifvPlaysLoopingAndMutedAVideoAsBefore) {
    videoDevice->setAvailable(true);
    auto user = followedUser();
    ASSERT_TRUE(user);
    const std::string still = user->getPhotos()[0]->standardResolution->url;
    auto loop = addPost(user, {playableItem(MediaItem::Kind::Gifv, still, fx.baseURL + "/media/loop.mp4"),
                               playableItem(MediaItem::Kind::Video, still, fx.baseURL + "/media/video.mp4")});
    open(user, loop);
    settle();
    auto cell = cellOf(loop);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->playButton()->visible());

    auto playButton = std::make_shared<runtime::Image>(nullptr);
    playButton->setName(std::string(PlayVideoButton::IMAGE_NAME));
    tapPhoto(loop, playButton);
    ASSERT_TRUE(VideoControl::isAnyVideoLoaded());
    EXPECT_EQ(videoDevice->stream()->calls.front(), "play " + fx.baseURL + "/media/loop.mp4 loop muted");
    // Without this close, a video would still be loaded and the assertion after the second click
    // would prove nothing.
    VideoControl::instance()->closeVideo();

    // Moves the photo itself on, without the count badge, so the click that follows finds the
    // video as the shown medium.
    loop->showNextMedium();
    tapPhoto(loop, playButton);
    ASSERT_TRUE(VideoControl::isAnyVideoLoaded());
    EXPECT_EQ(videoDevice->stream()->calls.front(), "play " + fx.baseURL + "/media/video.mp4");
}

// A boost stays in the stream of the account that boosted it, while the overlay names the author
// from the other server.
TEST_F(PostFeaturesTest, ABoostsOverlayNamesItsOriginalAuthor) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    auto boost = addPost(user, {still(user, 0)}, [&](PostRecord& post) {
        // The order matters: the user must be saved as the booster before the author is replaced.
        post.boostedBy = post.author;
        post.author = account("4711", "carla", "carla@far.test");
    });
    EXPECT_EQ(boost->streamOwnerID(), user->id);
    open(user, boost);
    settle();
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), "A walk by the sea\nboosted from @carla@far.test");
    EXPECT_EQ(view->photoOverlay()->header()->usersAndTags().userNames, std::vector<std::string>{"carla"});
    // The name line writes a remote owner as the server does.
    EXPECT_EQ(view->photoOverlay()->header()->userNameAndTimeText().rfind("carla@far.test - ", 0), 0u);
    // A photo of the account's own shows its caption alone.
    view->photosList()->scrollToPhoto(user->getPhotos()[1]);
    app.nextFrame();
    EXPECT_EQ(view->photoOverlay()->header()->captionText(), user->getPhotos()[1]->caption);
}

TEST_F(PostFeaturesTest, ATagWithoutATotalHidesItsCount) {
    auto tag = UsersAndTagsCache::instance().getTagByID("herons");
    // Sets the state of a finished load by hand, with no photos in the tag. Only photoCountKnown
    // says that the total is missing, and that must hide the number and its label but not the
    // overlay.
    tag->loadedTagDetails = true;
    tag->photoCountKnown = false;
    tag->loadedPhotos = tag->wasLoaded = tag->noMorePhotos = true;
    open(tag);
    EXPECT_TRUE(view->tagOverlay()->visible());
    EXPECT_FALSE(view->tagOverlay()->photosCount()->visible());
    EXPECT_FALSE(view->tagOverlay()->photosLabel()->visible());
}

TEST_F(PostFeaturesTest, Screenshots) { tourThePostFeatures(); }

using PostFeaturesLargeTest = PostFeaturesAt<1080, 1920>;
// The alias is needed for TEST_F, which builds a class name from its first argument; a template
// with a comma in its arguments would not pass through the macro.
TEST_F(PostFeaturesLargeTest, Screenshots) { tourThePostFeatures(); }

}  // namespace
}  // namespace halvane::test
