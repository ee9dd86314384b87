#pragma once

#include "controls/LabelButton.h"
#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>
#include <string_view>

namespace halvane {

class PhotoStreamView;
class User;

// The overlay of a user's first page: the bio (or "This user is private") and the follow button
// above the negative, the counts of photos, followers and followings below it. Created once by
// the screen and reused; lays itself out in stage coordinates.
class UserOverlay : public Control {
public:
    static constexpr std::string_view PRIVATE_USER_TEXT = "This user is private";

    // The band below the negative where the counts go: its top and height.
    struct Band {
        int top = 0;
        int height = 0;
    };
    // The band is as high as the space above the negative, unless a fixed text, the gap and its
    // count would not fit below the negative: then it starts at the negative's bottom edge.
    static Band lowerBand(int stageHeight, int spaceAboveNegative, int negativeBottom, double columnHeight);

    // The screen owns the overlay and outlives it.
    explicit UserOverlay(PhotoStreamView& photoStreamView);

    void initialize() override;
    // Stops following the user shown before; loads this one's details and relationship when due.
    void loadUser(const std::shared_ptr<User>& user);

    const std::shared_ptr<User>& user() const { return user_; }
    const std::shared_ptr<FTELabel>& bioLabel() const { return bioLabel_; }
    const std::shared_ptr<LabelButton>& followButton() const { return followButton_; }
    const std::shared_ptr<FTELabel>& photosCount() const { return photosCount_; }
    const std::shared_ptr<FTELabel>& followersCount() const { return followersCount_; }
    const std::shared_ptr<FTELabel>& followingCount() const { return followingCount_; }
    const std::string& followButtonCaption() const { return followCaption_; }

    void dispose() override;
    std::string className() const override { return "UserOverlay"; }

protected:
    void validateSize() override;

private:
    void fillControls();
    void setFollowCaption(std::string_view caption);
    void onFollowTouch();

    PhotoStreamView& photoStreamView_;
    std::shared_ptr<User> user_;
    std::string followCaption_;

    std::shared_ptr<FTELabel> bioLabel_;
    std::shared_ptr<LabelButton> followButton_;
    std::shared_ptr<FTELabel> photosLabel_;
    std::shared_ptr<FTELabel> followersLabel_;
    std::shared_ptr<FTELabel> followingLabel_;
    std::shared_ptr<FTELabel> photosCount_;
    std::shared_ptr<FTELabel> followersCount_;
    std::shared_ptr<FTELabel> followingCount_;

    runtime::SubscriptionBag userSubscriptions_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
