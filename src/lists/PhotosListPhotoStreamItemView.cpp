/*
 * Shows a stream's profile picture with its name turned upright along the right edge, on a
 * translucent plate. loadPhotoStream clears the cell, takes the stream and sets the name; the
 * picture follows at once or when the user's basic data arrive. Large cells own their label, while
 * small ones borrow a shared label from a repository and must give it back. Layout measures the
 * name unturned, places it and its plate, and turns both last.
 */
#include "lists/PhotosListPhotoStreamItemView.h"

#include "app/Constants.h"
#include "graphics/ImageRepository.h"
#include "graphics/UserNameLabelsRepository.h"
#include "model/User.h"
#include "model/UserEvent.h"

#include <algorithm>
#include <numbers>

namespace halvane {
namespace {

constexpr double PLATE_ALPHA = 0.6;
// With y pointing down, this turn makes text read from bottom to top, and what was the label's
// height extends to the right of its position.
constexpr double QUARTER_TURN_BACK = -std::numbers::pi / 2;

}  // namespace

PhotosListPhotoStreamItemView::PhotosListPhotoStreamItemView(bool isLargeList) : isLargeList_(isLargeList) {}

// A user goes by the user name, any other stream by its id with a hash sign: the id "sunset" gives
// "#sunset".
std::string PhotosListPhotoStreamItemView::nameOf(const PhotoStream& photoStream) {
    if (auto* user = dynamic_cast<const User*>(&photoStream)) return user->userName;
    return "#" + photoStream.id;
}

void PhotosListPhotoStreamItemView::initialize() {
    ListItemRendererView::initialize();
    // No small label is made here; it is fetched by name when a stream is loaded.
    profilePicture_ = addChild(std::make_shared<VisualPhoto>(false, ImagePool::Small));
    if (isLargeList_) {
        largeUserNameLabel_ = addChild(std::make_shared<FTELabel>(40, "Halvane", 0xFFFFFF));
    }
}

void PhotosListPhotoStreamItemView::setData(const std::any& data) {
    if (auto* stream = std::any_cast<std::shared_ptr<PhotoStream>>(&data)) loadPhotoStream(*stream);
}

void PhotosListPhotoStreamItemView::loadPhotoStream(const std::shared_ptr<PhotoStream>& photoStream) {
    // Gives back the former stream's label and listener before the new stream takes their place. A
    // null stream leaves the cell empty.
    clear();
    photoStream_ = photoStream;
    if (!photoStream_) return;
    const std::string name = nameOf(*photoStream_);
    // Streams that are not users get no picture, just the name.
    if (auto user = std::dynamic_pointer_cast<User>(photoStream_)) {
        if (user->loadedUserBasicData) {
            loadProfilePicture();
        } else {
            // Held weakly, so that the listener does not keep the user alive.
            std::weak_ptr<User> awaited = user;
            basicDataLoaded_ = user->addEventListener(UserEvent::BASIC_DATA_LOADED, [this, awaited] {
                // The cell may show another stream by now.
                auto arrived = awaited.lock();
                if (arrived && arrived == photoStream_) loadProfilePicture();
            });
        }
    }
    if (isLargeList_) {
        largeUserNameLabel_->setText(name);
    } else {
        // The label may be on show in another strip; adding it here takes it over from there.
        smallUserNameLabel_ = UserNameLabelsRepository::instance().getLabelForUserName(name);
        addChild(smallUserNameLabel_);
    }
    invalidateSize();
}

void PhotosListPhotoStreamItemView::loadProfilePicture() {
    auto user = std::dynamic_pointer_cast<User>(photoStream_);
    // With an empty URL the picture stays as clear left it.
    if (user && !user->profilePictureURL.empty()) profilePicture_->loadPhotoFromURL(user->profilePictureURL);
}

void PhotosListPhotoStreamItemView::clear() {
    basicDataLoaded_.reset();
    photoStream_.reset();
    if (!initialized) return;
    profilePicture_->clearImage();
    if (isLargeList_) {
        largeUserNameLabel_->setText("");
    } else {
        if (smallUserNameLabelBackground_) {
            smallUserNameLabelBackground_->removeFromParent(true);
            smallUserNameLabelBackground_.reset();
        }
        giveBackSmallLabel();
    }
}

void PhotosListPhotoStreamItemView::giveBackSmallLabel() {
    if (!smallUserNameLabel_) return;
    // One bitmap label serves every strip of its name: once another strip has taken it, it is theirs.
    const auto* holder = smallUserNameLabel_->parent();
    // The parent was read before this removal, so the next test still sees that the label was
    // ours. It goes back to the repository if it was here or nowhere; if another strip holds it,
    // just the pointer is dropped.
    if (holder == this) removeChild(smallUserNameLabel_.get());
    if (holder == this || holder == nullptr) UserNameLabelsRepository::instance().finishedWithLabel(smallUserNameLabel_);
    smallUserNameLabel_.reset();
}

void PhotosListPhotoStreamItemView::validateSize() {
    const int w = explicitWidth(), h = explicitHeight();
    profilePicture_->setExplicitSize(w, h);
    profilePicture_->validate();
    if (isLargeList_) {
        layoutLargeName(w, h);
    } else {
        layoutSmallName(w, h);
    }
}

void PhotosListPhotoStreamItemView::layoutLargeName(int w, int h) {
    // On a second layout the label is still turned, and its height would then measure the length
    // of the text.
    largeUserNameLabel_->setRotation(0);
    // The text runs along the cell's height once turned, a margin off its ends like other captions.
    const int margin = int(Constants::DISTANCE_BETWEEN_CONTROLS);
    // Width and height swap roles because of the turn: in a cell 300 high with a margin of 10 the
    // text may be 280 long. The lower limit of 1 keeps tiny cells from giving a zero or negative
    // length.
    largeUserNameLabel_->setMaxSize(std::max(1, h - 2 * margin), w);
    largeUserNameLabel_->validate();
    const double labelHeight = largeUserNameLabel_->height();
    // The position is the corner the label turns about. In a cell 300 wide with a label 40 high, x
    // = 260, and after the turn the text covers 260 to 300.
    largeUserNameLabel_->setPosition(w - labelHeight, h - margin);
    // The plate is built anew at each layout, since its size depends on the cell and on the
    // measured text.
    if (largeUserNameLabelBackground_) largeUserNameLabelBackground_->removeFromParent(true);
    largeUserNameLabelBackground_ = std::make_shared<runtime::Quad>(h, std::max(1.0, labelHeight), 0x000000);
    largeUserNameLabelBackground_->setAlpha(PLATE_ALPHA);
    // The quad is at least 1 high, so a label without height needs its plate hidden explicitly.
    largeUserNameLabelBackground_->setVisible(labelHeight > 0);
    largeUserNameLabelBackground_->setTouchable(false);
    largeUserNameLabelBackground_->setPosition(w - labelHeight, h);
    // Directly above the picture and so below the label, which was added after the picture.
    addChildAt(largeUserNameLabelBackground_, getChildIndex(profilePicture_.get()) + 1);
    largeUserNameLabel_->setRotation(QUARTER_TURN_BACK);
    largeUserNameLabelBackground_->setRotation(QUARTER_TURN_BACK);
}

void PhotosListPhotoStreamItemView::layoutSmallName(int w, int h) {
    // The label is missing before the first load and after clear.
    if (!smallUserNameLabel_) return;
    smallUserNameLabel_->setRotation(0);
    smallUserNameLabel_->validate();
    const int labelHeight = static_cast<int>(smallUserNameLabel_->height());
    smallUserNameLabel_->setPosition(w - labelHeight, h);
    ImageRepository& repository = ImageRepository::instance();
    // The plate runs the cell's full height once turned; the repository keeps one per size.
    auto plate = repository.getStripNegativeUserNameBackground(h, std::max(1, labelHeight), 0x000000);
    if (!smallUserNameLabelBackground_) {
        smallUserNameLabelBackground_ = std::make_shared<runtime::Image>(plate);
        smallUserNameLabelBackground_->setAlpha(PLATE_ALPHA);
        smallUserNameLabelBackground_->setTouchable(false);
        addChildAt(smallUserNameLabelBackground_, getChildIndex(profilePicture_.get()) + 1);
    }
    // The cell or label may have changed size since the image was made, so it takes the plate for
    // the present size and then that texture's dimensions.
    smallUserNameLabelBackground_->setTexture(plate);
    smallUserNameLabelBackground_->readjustSize();
    // The plate's texture has a transparent margin of one pixel around the solid part.
    smallUserNameLabelBackground_->setPosition(w - labelHeight - 1, h + 1);
    smallUserNameLabel_->setRotation(QUARTER_TURN_BACK);
    smallUserNameLabelBackground_->setRotation(QUARTER_TURN_BACK);
}

// In a small cell this is null while no stream is loaded, and the label returned may by now be on
// show in another strip.
std::shared_ptr<Label> PhotosListPhotoStreamItemView::nameLabel() const {
    if (isLargeList_) return largeUserNameLabel_;
    return smallUserNameLabel_;
}

std::shared_ptr<runtime::Quad> PhotosListPhotoStreamItemView::nameLabelBackground() const {
    if (isLargeList_) return largeUserNameLabelBackground_;
    return smallUserNameLabelBackground_;
}

void PhotosListPhotoStreamItemView::dispose() {
    basicDataLoaded_.reset();
    // The shared label goes back on the first disposal only, and only while the repository still
    // exists.
    if (!isDisposed() && UserNameLabelsRepository::hasInstance()) giveBackSmallLabel();
    photoStream_.reset();
    ListItemRendererView::dispose();
}

}  // namespace halvane
