/*
 * Fills and lays out the controls around one photo: a header above it, like or unlike and comments
 * buttons with their counts below. loadPhoto takes the photo and starts loading its likes and
 * comments; from then on photo events, the alt text switch and like answers end in fillControls,
 * which writes the photo's present state into the controls and asks for a new layout. Taps go out
 * to the owning screen, the backend or the window navigator. validateSize works in stage
 * coordinates and needs the screen to have measured the space around the negative first.
 */
#include "PhotoStreamView/PhotoOverlay.h"

#include "PhotoStreamView/PhotoStreamScreen.h"
#include "lists/WindowNavigator.h"
#include "controls/ButtonTap.h"
#include "graphics/ImageRepository.h"
#include "model/Photo.h"
#include "model/PhotoEvent.h"
#include "model/PhotoStream.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "service/PhotoBackend.h"

#include <string>

namespace halvane {

namespace {
// The count is a static shared by all screens, so it is set back to zero through the application's
// reset and not by an overlay.
const runtime::AppContext::Reset resetLikesCount([] { PhotoStreamScreen::likesCount = 0; });
}

PhotoOverlay::PhotoOverlay(PhotoStreamScreen& userView) : userView_(userView) {}

// Builds the children once. A photo may have been loaded before this runs; fillControls did
// nothing then, which is why it is called again at the end.
void PhotoOverlay::initialize() {
    Control::initialize();
    ImageRepository& repository = ImageRepository::instance();
    header_ = addChild(std::make_shared<PhotoOverlayTitle>());
    subscriptions_ += header_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this](runtime::TouchEvent& e) { onHeaderTouch(e); });
    likeButton_ = addButton(repository.likeTexture, &PhotoOverlay::onLikeTouch);
    unlikeButton_ = addButton(repository.unlikeTexture, &PhotoOverlay::onLikeTouch);
    likeCount_ = addChild(std::make_shared<FTELabel>(20));
    commentButton_ = addButton(repository.commentTexture, &PhotoOverlay::onCommentTouch);
    commentCount_ = addChild(std::make_shared<FTELabel>(20));
    likeCount_->setTouchable(false);
    commentCount_->setTouchable(false);
    fillControls();
}

// The listener captures the button as a raw pointer: a shared pointer inside the button's own
// listener could keep the button alive for good. The action is a member function, so like and
// unlike can share one handler.
std::shared_ptr<ImageButton> PhotoOverlay::addButton(const std::shared_ptr<runtime::Texture>& texture,
                                                     void (PhotoOverlay::*action)()) {
    auto button = addChild(std::make_shared<ImageButton>(texture));
    runtime::DisplayObject* raw = button.get();
    subscriptions_ += button->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this, raw, action](runtime::TouchEvent& e) {
            if (isTapEnd(e, *raw)) (this->*action)();
        });
    return button;
}

void PhotoOverlay::loadPhoto(std::shared_ptr<PhotoStream> photoStream, std::shared_ptr<Photo> photo) {
    // The former photo is let go first, or its late details would still redraw a page that now
    // shows another photo.
    photoSubscriptions_.clear();
    photoStream_ = std::move(photoStream);
    // Compared before photo_ is replaced. Loading the same photo again keeps the alt text on show;
    // a different photo starts with its caption.
    if (photo != photo_) showingAltText_ = false;
    photo_ = std::move(photo);
    // A null stream gives false here too, so fillControls tests the stream again before it reads
    // the id.
    photoStreamIsUser_ = dynamic_cast<User*>(photoStream_.get()) != nullptr;
    if (!photo_) return;
    // A reveal or another medium changes the caption's place; another medium shows the caption
    // until its own alt text is asked for.
    photoSubscriptions_ += photo_->addEventListener(PhotoEvent::SHOWN_CHANGED, [this] {
        showingAltText_ = false;
        fillControls();
    });
    if (!photo_->loadedChangingData || photo_->refreshChangingData) {
        photoSubscriptions_ += photo_->addEventListener(PhotoEvent::DETAILS_LOADED, [this] {
            runtime::log::debug("Loaded photo details");
            fillControls();
        });
        // A failure leaves the buttons disabled and the counts hidden.
        photoSubscriptions_ += photo_->addEventListener(PhotoEvent::DETAILS_LOAD_FAILED, [] {});
        // Called after both listeners are in place, so that an answer given during the call itself
        // is not missed.
        photo_->loadChangingData();
    }
    // Fills at once with what is known. A photo never loaded shows a disabled like button and no
    // counts; one that is merely refreshed keeps its old numbers until the new ones come.
    fillControls();
}

// Writes the whole state of the photo into the controls, so it can be called after any change and
// as often as needed. Before initialize, or without a photo, it does nothing.
void PhotoOverlay::fillControls() {
    if (!initialized || !photo_) return;
    const Photo& photo = *photo_;
    std::string title = photo.ownerName();
    // On a stream that is not a user's the title names the stream as well: id "cats" and owner
    // "Ann" give "#cats: Ann". On a user's stream it is "Ann" alone.
    if (!photoStreamIsUser_ && photoStream_) title = "#" + photoStream_->id + ": " + photo.ownerName();
    const std::string text = headerText();
    // A copy, as the mentions may be read again from the text on show while the photo's own must
    // stay those of its caption.
    UsersAndTags mentions = photo.usersAndTags;
    // The boost line's author is one more mention, by its name alone: "@name@host" is no two.
    if (photo.boostedBy && !showingAltText_) mentions.load(photo.caption + "\n@" + photo.userUserName);
    else if (text != photo.caption) mentions.load(text);
    header_->setData(photo.userProfilePictureURL, text, title, photo.createdTime, mentions);

    const bool loaded = photo.loadedChangingData;
    // Exactly one of the two buttons is visible in each state. They share one place, and until the
    // details are loaded it is the like button, disabled.
    likeButton_->setVisible(!loaded || !photo.doesUserLike);
    likeButton_->setEnabled(loaded);
    unlikeButton_->setVisible(loaded && photo.doesUserLike);
    unlikeButton_->setEnabled(loaded);
    commentButton_->setVisible(true);
    commentButton_->setEnabled(loaded);
    likeCount_->setVisible(loaded);
    commentCount_->setVisible(loaded);
    if (loaded) {
        likeCount_->setText(std::to_string(photo.likeCount));
        commentCount_->setText(std::to_string(photo.commentCount));
    }
    // New numbers can change the width of the labels, which validateSize centres under their
    // buttons.
    invalidateSize();
}

// The first case that fits wins: alt text, spoiler, plain caption, boost. Asking for the alt text
// therefore shows it even while a spoiler holds the caption back, and a medium without alt text
// falls through to the caption. A boost of "Sunset" by owner "Ann" gives "Sunset", a line break
// and "boosted from @Ann"; with an empty caption the boost line stands alone.
std::string PhotoOverlay::headerText() const {
    if (!photo_) return {};
    const Photo& photo = *photo_;
    const PhotoMedium medium = photo.medium(photo.shownMediumIndex);
    if (showingAltText_ && !medium.altText.empty()) return std::string(ALT_TEXT_PREFIX) + medium.altText;
    // A spoiler warns of the text too: it waits for the reveal.
    if (photo.isHidden() && !photo.spoiler.empty()) return {};
    if (!photo.boostedBy) return photo.caption;
    std::string text = photo.caption;
    if (!text.empty()) text += '\n';
    return text + std::string(BOOSTED_FROM) + photo.ownerName();
}

void PhotoOverlay::toggleAltText() {
    showingAltText_ = !showingAltText_;
    fillControls();
}

// Handles both buttons: the state asked for is the opposite of the photo's present one. One
// request runs at a time for the whole overlay, so further taps are dropped until the answer
// comes, also on another photo's page. The tap is counted before the outcome is known.
void PhotoOverlay::onLikeTouch() {
    if (processingLike_ || !photo_ || !photo_->loadedChangingData) return;
    processingLike_ = true;
    ++PhotoStreamScreen::likesCount;
    std::weak_ptr<runtime::DisplayObject> weak = weak_from_this();
    // The answer carries its own photo, since the overlay may show a different one by then.
    std::shared_ptr<Photo> photo = photo_;
    // The overlay may be gone (its screen popped) when the answer comes.
    auto answer = [weak, photo](bool succeeded) {
        auto self = std::static_pointer_cast<PhotoOverlay>(weak.lock());
        if (self && !self->isDisposed()) self->onLikeAnswered(photo, succeeded);
    };
    PhotoBackend::instance().setLiked(
        photo, !photo->doesUserLike, [answer] { answer(true); }, [answer](const ServiceError&) { answer(false); });
}

void PhotoOverlay::onLikeAnswered(const std::shared_ptr<Photo>& photo, bool succeeded) {
    // Cleared on failure and for a photo no longer shown as well; otherwise no later like would
    // get through.
    processingLike_ = false;
    if (!succeeded) runtime::log::debug("Error liking");
    if (succeeded && photo == photo_) fillControls();
}

void PhotoOverlay::onCommentTouch() {
    if (photo_) userView_.showCommentsView(photo_);
}

// A tap counts only on the picture, measured in the header's own coordinates with the picture at
// its top left. With a picture 80 wide, x from 0 up to but not including 80 is a hit.
void PhotoOverlay::onHeaderTouch(runtime::TouchEvent& event) {
    if (!photo_ || !header_->getProfilePicture()->visible()) return;
    if (!isTapEnd(event, *header_)) return;
    const runtime::Point size = header_->getProfilePictureSize();
    const runtime::Point at = event.touches().front().getLocation(*header_);
    if (at.x < 0 || at.y < 0 || at.x >= size.x || at.y >= size.y) return;
    // The owner's stream is already the one on show, so the screen scrolls to its first page
    // instead of opening the same user again.
    if (photoStream_ && photo_->userID == photoStream_->id) {
        userView_.scrollToUser();
        return;
    }
    WindowNavigator* navigator = WindowNavigator::instance();
    if (!navigator) return;
    auto owner = UsersAndTagsCache::instance().getUserByBasicData(photo_->userID, photo_->userUserName,
                                                                  photo_->userProfilePictureURL);
    navigator->showUserView(owner, nullptr);
}

// On a stage of 640 by 960 with 160 free above the negative, the lower band is also 160 high and
// starts at 800. The margin is 6, the header 628 by 148, and the button centres lie at 800 + 64 =
// 864. Without a stage or a measured space nothing is placed; the screen invalidates the overlay
// again once it has its layout.
void PhotoOverlay::validateSize() {
    runtime::Stage* stage = this->stage();
    const int availableSpace = userView_.availableSpaceAroundNegative();
    if (!stage || availableSpace <= 0) return;
    const int stageWidth = static_cast<int>(stage->stageWidth());
    const int stageHeight = static_cast<int>(stage->stageHeight());
    const int bandHeight = availableSpace;
    const int bandTop = stageHeight - bandHeight;

    const int margin = static_cast<int>(stageWidth * 0.01);
    header_->setExplicitSize(stageWidth - 2 * margin, availableSpace - 2 * margin);
    header_->validate();
    header_->setPosition(margin, margin);

    auto placeButton = [&](ImageButton& button, double centreRatio) {
        button.setSize(0.55, bandHeight, false);
        button.setPosition(static_cast<int>(stageWidth * centreRatio - button.width() * 0.5),
                           static_cast<int>(bandTop + bandHeight * 0.4 - button.height() * 0.5));
    };
    placeButton(*likeButton_, 0.33);
    placeButton(*unlikeButton_, 0.33);
    placeButton(*commentButton_, 0.67);

    // Half the room between the button and the stage's bottom edge, which puts the counts' centre
    // in the middle of it. A button ending at 904 on a stage 960 high gives 28, so the centre is
    // at 932.
    const int gap = static_cast<int>((stageHeight - likeButton_->y() - likeButton_->height()) * 0.5);
    // The labels must be validated first, as their width and height are read just below.
    likeCount_->validate();
    commentCount_->validate();
    const int countY = static_cast<int>(likeButton_->y() + likeButton_->height() + gap - likeCount_->height() * 0.5);
    auto centreUnder = [&](FTELabel& count, const ImageButton& button) {
        count.setPosition(static_cast<int>(button.x() + button.width() * 0.5 - count.width() * 0.5), countY);
    };
    centreUnder(*likeCount_, *likeButton_);
    centreUnder(*commentCount_, *commentButton_);
}

void PhotoOverlay::dispose() {
    photoSubscriptions_.clear();
    subscriptions_.clear();
    Control::dispose();
}

}  // namespace halvane
