/*
 * Fills a picture, a text with mentions and a name-and-time line from plain data. setData and
 * clone first copy that data into fields; applyData then moves it to the children, at once when
 * they exist and otherwise at the end of initialize. The placeholder and the picture share one
 * square, and the placeholder gives way when a picture is there. A tap on the caption reaches
 * openMentions, which an owner that follows touches itself may also call directly.
 */
#include "PhotoStreamView/CommentControl.h"

#include "lists/WindowNavigator.h"
#include "controls/ButtonTap.h"
#include "graphics/ImageRepository.h"
#include "model/TimeDifferenceStringFormatter.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

namespace halvane {

CommentControl::CommentControl(double captionFontSize, double userNameAndTimeLabelFontSize)
    : captionFontSize_(captionFontSize), userNameAndTimeLabelFontSize_(userNameAndTimeLabelFontSize) {}

void CommentControl::initialize() {
    Control::initialize();
    profilePicturePlaceholder = addChild(std::make_shared<runtime::Image>(ImageRepository::instance().loadingDarkTexture));
    profilePicture = addChild(std::make_shared<VisualPhoto>(false, ImagePool::Small));
    caption = addChild(std::make_shared<FTELabelWithUsersAndTags>(captionFontSize_, "Halvane", CAPTION_COLOR));
    userNameAndTimeLabel =
        addChild(std::make_shared<FTELabel>(userNameAndTimeLabelFontSize_, "Halvane", USER_NAME_AND_TIME_COLOR));
    userNameAndTimeLabel->setTouchable(false);
    runtime::DisplayObject* placeholder = profilePicturePlaceholder.get();
    // This serves a picture that arrives later; one already held when the data is applied is
    // handled in applyData. The callback keeps a bare pointer to the placeholder, so the
    // subscription must not outlive the children.
    subscriptions_ += profilePicture->addEventListener(VisualPhoto::PHOTO_LOADED, [placeholder] {
        placeholder->setVisible(false);
    });
    // The flag is read only here, so a subclass has to call setListensToCaptionTouches before
    // initialize runs.
    if (listensToCaptionTouches_) {
        subscriptions_ += caption->addEventListener<runtime::TouchEvent>(
            runtime::TouchEvent::TOUCH, [this](runtime::TouchEvent& e) { onCaptionTouch(e); });
    }
    applyData();
}

void CommentControl::setData(const std::string& profilePictureURL, const std::string& captionText,
                             const std::string& userName, double time, const UsersAndTags& usersAndTags) {
    profilePictureURL_ = profilePictureURL;
    captionText_ = captionText;
    // The age becomes text once, here, so it stays as it is on screen until setData is called
    // again.
    userNameAndTimeText_ = userName + " - " + TimeDifferenceStringFormatter::toString(time);
    usersAndTags_ = usersAndTags;
    if (initialized) applyData();
    invalidateSize();
}

void CommentControl::clone(const CommentControl& other) {
    profilePictureURL_ = other.profilePictureURL_;
    captionText_ = other.captionText_;
    userNameAndTimeText_ = other.userNameAndTimeText_;
    usersAndTags_ = other.usersAndTags_;
    if (initialized) applyData();
    invalidateSize();
}

void CommentControl::applyData() {
    hasProfilePicture = !profilePictureURL_.empty();
    profilePicturePlaceholder->setVisible(true);
    if (hasProfilePicture) {
        // The same address again keeps the picture shown instead of flashing the placeholder.
        if (profilePicture->photoURL() != profilePictureURL_ || !profilePicture->image()) {
            profilePicture->loadPhotoFromURL(profilePictureURL_);
        }
        if (profilePicture->image()) profilePicturePlaceholder->setVisible(false);
    } else {
        profilePicture->clearImage();
    }
    caption->setText(captionText_);
    // CommentsListItemRenderer reads this same flag to decide whether a tap on the text opens the
    // mentions.
    caption->setTouchable(hasMentions());
    userNameAndTimeLabel->setText(userNameAndTimeText_);
}

runtime::Point CommentControl::getProfilePictureSize() const {
    // Gives 0 by 0 before initialize, and counts a negative explicit size as 0, so a hit test
    // against the result matches nothing.
    if (!profilePicture) return {};
    return {double(std::max(0, profilePicture->explicitWidth())), double(std::max(0, profilePicture->explicitHeight()))};
}

void CommentControl::placeProfilePicture(int size) {
    profilePicture->setPosition(0, 0);
    profilePicture->setExplicitSize(size, size);
    // A picture the repository held arrived at its own size; the owner measures this control
    // right after, so the picture takes its square now rather than when it is next drawn.
    profilePicture->validate();
    profilePicturePlaceholder->setPosition(0, 0);
    profilePicturePlaceholder->readjustSize(size, size);
}

void CommentControl::onCaptionTouch(runtime::TouchEvent& event) {
    if (isTapEnd(event, *caption)) openMentions();
}

void CommentControl::openMentions() {
    // shared_from_this needs a living control held by a shared_ptr, as the navigator is handed
    // shared ownership of it.
    if (!hasMentions() || isDisposed()) return;
    WindowNavigator* navigator = WindowNavigator::instance();
    if (!navigator) return;
    auto self = std::static_pointer_cast<CommentControl>(shared_from_this());
    navigator->showUsersAndTagsView(self, usersAndTags_.userNames, usersAndTags_.tags);
}

void CommentControl::dispose() {
    subscriptions_.clear();
    Control::dispose();
}

}  // namespace halvane
