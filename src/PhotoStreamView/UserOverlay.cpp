/*
 * Shows a user's bio and follow button above the negative and three columns of counts below it.
 * loadUser keeps the user and requests details and relationship separately, so either answer alone
 * leads to fillControls. That method rewrites the labels and button from the user's current fields
 * and invalidates the size, after which validateSize lays everything out again. A tap on the
 * button goes to the backend, whose answer comes back through fillControls too.
 */
#include "PhotoStreamView/UserOverlay.h"

#include "PhotoStreamView/PhotoStreamView.h"
#include "app/Constants.h"
#include "controls/ButtonTap.h"
#include "model/User.h"
#include "model/UserEvent.h"
#include "runtime/display/Stage.h"
#include "service/PhotoBackend.h"

#include <string>

namespace halvane {
namespace {

std::shared_ptr<FTELabel> makeLabel(Control& parent, std::string_view text = {}) {
    auto label = parent.addChild(std::make_shared<FTELabel>());
    label->setTouchable(false);
    if (!text.empty()) label->setText(text);
    return label;
}

// A fixed text and its count centred on x, the count a gap below the text.
void placeColumn(FTELabel& fixedText, FTELabel& count, double centreX, UserOverlay::Band band) {
    const double gap = Constants::DISTANCE_BETWEEN_CONTROLS;
    // The text is placed before the count because the count's y is worked out from the text's
    // final y and height.
    fixedText.validate();
    fixedText.setPosition(int(centreX - fixedText.width() * 0.5),
                          int(band.top + band.height * 0.4 - fixedText.height() * 0.5));
    count.validate();
    count.setPosition(int(centreX - count.width() * 0.5), int(fixedText.y() + fixedText.height() + gap));
}

}  // namespace

UserOverlay::Band UserOverlay::lowerBand(int stageHeight, int spaceAboveNegative, int negativeBottom,
                                         double columnHeight) {
    Band band{stageHeight - spaceAboveNegative, spaceAboveNegative};
    // The test is on the column fitting under the negative. With a stage of 960, 200 above and the
    // negative's bottom at 700, a column of 100 is less than 260, so the band becomes top 700,
    // height 260. A column of 300 does not fit and keeps top 760, height 200.
    if (columnHeight < stageHeight - negativeBottom) {
        band.height = stageHeight - negativeBottom;
        band.top = stageHeight - band.height;
    }
    return band;
}

UserOverlay::UserOverlay(PhotoStreamView& photoStreamView) : photoStreamView_(photoStreamView) {}

void UserOverlay::initialize() {
    Control::initialize();
    bioLabel_ = makeLabel(*this);
    followButton_ = addChild(std::make_shared<LabelButton>());
    // Needs followButton_ to exist, since the caption is written to the button as well as kept in
    // followCaption_.
    setFollowCaption("Follow");
    // Stays disabled until fillControls finds a loaded relationship with someone other than the
    // signed-in user.
    followButton_->setEnabled(false);
    subscriptions_ += onButtonTap(*followButton_, [this] { onFollowTouch(); });
    photosLabel_ = makeLabel(*this, "Photos");
    followersLabel_ = makeLabel(*this, "Followers");
    followingLabel_ = makeLabel(*this, "Following");
    photosCount_ = makeLabel(*this);
    followersCount_ = makeLabel(*this);
    followingCount_ = makeLabel(*this);
    // Catches up with a loadUser that came before the labels existed.
    if (user_) fillControls();
}

void UserOverlay::loadUser(const std::shared_ptr<User>& user) {
    // The overlay is reused, so listeners on the previous user go before new ones are added.
    userSubscriptions_.clear();
    user_ = user;
    if (!user_) return;
    auto refill = [this] { fillControls(); };
    if (!user_->loadedUserDetails || user_->refreshUserDetails) {
        userSubscriptions_ += user_->addEventListener(UserEvent::DETAILS_LOADED, refill);
        user_->loadUserDetails();
    }
    if (!user_->loadedRelationshipWithUser || user_->refreshRelationshipWithUser) {
        userSubscriptions_ += user_->addEventListener(UserEvent::RELATIONSHIP_WITH_USER_LOADED, refill);
        user_->loadRelationshipWithUser();
    }
    // Shows what the user object already holds without waiting for either request.
    fillControls();
}

void UserOverlay::setFollowCaption(std::string_view caption) {
    followCaption_ = std::string(caption);
    followButton_->setText(caption);
}

void UserOverlay::fillControls() {
    if (!initialized || !user_) return;
    // For a private user the fixed text replaces the bio; a missing bio becomes an empty text,
    // which validateSize does not place.
    bioLabel_->setText(user_->isPrivate ? std::string(PRIVATE_USER_TEXT) : user_->bio.value_or(""));

    // Two things can be absent here: the backend itself, and an account signed in to it. In both
    // cases isLoggedInUser is false.
    const auto* loggedIn = PhotoBackend::hasInstance() ? &PhotoBackend::instance().signedInAccount() : nullptr;
    const bool isLoggedInUser = loggedIn && *loggedIn && (*loggedIn)->id == user_->id;
    if (user_->loadedRelationshipWithUser && !isLoggedInUser) {
        followButton_->setEnabled(true);
        const std::string& status = user_->outgoingRelationshipStatus;
        if (status == "follows") {
            setFollowCaption("Unfollow");
        } else if (status == "requested") {
            setFollowCaption("Requested");
        } else if (status == "none") {
            setFollowCaption("Follow");
        }
    } else {
        followButton_->setEnabled(false);
        setFollowCaption("Follow");
    }

    // The counts stay hidden until the details arrive, so unloaded numbers are not shown as real
    // ones; their headings remain.
    const bool counts = user_->loadedUserDetails;
    photosCount_->setText(std::to_string(user_->photoCount));
    followersCount_->setText(std::to_string(user_->followersCount));
    followingCount_->setText(std::to_string(user_->followingCount));
    for (auto* count : {photosCount_.get(), followersCount_.get(), followingCount_.get()}) count->setVisible(counts);
    invalidateSize();
}

void UserOverlay::onFollowTouch() {
    if (!user_ || !followButton_->enabled() || !PhotoBackend::hasInstance()) return;
    // The overlay may be gone (its screen popped) when the answer comes.
    std::weak_ptr<DisplayObject> self = weak_from_this();
    // The lambda touches this only after the lock succeeds, and alive then holds the overlay
    // through the refill. The isDisposed test covers an overlay that is disposed but still
    // referenced elsewhere.
    auto refill = [self, this] {
        if (auto alive = self.lock(); alive && !alive->isDisposed()) fillControls();
    };
    PhotoBackend::instance().changeUserFollowState(user_, refill, [] {});
}

void UserOverlay::validateSize() {
    if (!stage()) return;
    const int SW = explicitWidth() >= 0 ? explicitWidth() : int(stage()->stageWidth());
    const int SH = explicitHeight() >= 0 ? explicitHeight() : int(stage()->stageHeight());
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    const int A = photoStreamView_.availableSpaceAroundNegative();
    const int N = photoStreamView_.negativeBottom();

    photosLabel_->validate();
    photosCount_->validate();
    // The band is measured from the photos column and shared by the three columns, which keeps
    // them on one line.
    const Band band = lowerBand(SH, A, N, photosLabel_->height() + D + photosCount_->height());

    followButton_->setExplicitWidth(int(SW * 0.25));
    followButton_->validate();
    // The button is placed before the bio, which gets the room left above it. With A = 200, D = 10
    // and a button 40 high, y is 150.
    followButton_->setPosition(int(SW * 0.5 - followButton_->width() * 0.5), int(A - D - followButton_->height()));
    const double followY = followButton_->y();

    const auto bio = bioLabel_->getText();
    if (bio && !bio->empty()) {
        // With followY at 150 and D at 10, the bio may be 130 high and is centred on y = 70,
        // leaving space above it and before the button.
        bioLabel_->setMaxSize(int(SW - 2 * D), int(followY - 2 * D));
        bioLabel_->validate();
        bioLabel_->setPosition(int(SW * 0.5 - bioLabel_->width() * 0.5),
                               int((followY - D) * 0.5 - bioLabel_->height() * 0.5));
    }

    // The columns are centred on the quarters of the width: 160, 320 and 480 on a width of 640.
    placeColumn(*photosLabel_, *photosCount_, SW * 0.25, band);
    placeColumn(*followersLabel_, *followersCount_, SW * 0.5, band);
    placeColumn(*followingLabel_, *followingCount_, SW * 0.75, band);
}

void UserOverlay::dispose() {
    userSubscriptions_.clear();
    subscriptions_.clear();
    user_.reset();
    Control::dispose();
}

}  // namespace halvane
