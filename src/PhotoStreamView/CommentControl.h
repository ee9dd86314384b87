#pragma once

#include "controls/VisualPhoto.h"
#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "graphics/FTELabelWithUsersAndTags.h"
#include "model/UsersAndTags.h"
#include "runtime/core/Geometry.h"
#include "runtime/display/Image.h"

#include <memory>
#include <string>

namespace halvane {

namespace runtime {
class TouchEvent;
}

// A writer's picture, a text with mentions and a grey name-and-time line: one comment of the
// comments list, the caption header of the photo overlay and the header of the mentions screen.
// Data given before the control reaches the stage is kept and shown once it has its children.
class CommentControl : public Control {
public:
    static constexpr std::uint32_t CAPTION_COLOR = 0x000000;
    static constexpr std::uint32_t USER_NAME_AND_TIME_COLOR = 0x777777;

    explicit CommentControl(double captionFontSize = 22, double userNameAndTimeLabelFontSize = 16);

    void initialize() override;
    // The second line reads userName + " - " + the age of `time` (milliseconds since 1970).
    void setData(const std::string& profilePictureURL, const std::string& captionText, const std::string& userName,
                 double time, const UsersAndTags& usersAndTags);
    // Shows what `other` shows, its name-and-time line as it stands (not recomputed).
    virtual void clone(const CommentControl& other);

    const std::shared_ptr<VisualPhoto>& getProfilePicture() const { return profilePicture; }
    // The picture's current width and height.
    runtime::Point getProfilePictureSize() const;
    const std::shared_ptr<FTELabelWithUsersAndTags>& getCaption() const { return caption; }
    const std::shared_ptr<FTELabel>& getUserNameAndTimeLabel() const { return userNameAndTimeLabel; }
    const std::shared_ptr<runtime::Image>& getProfilePicturePlaceholder() const { return profilePicturePlaceholder; }

    const std::string& profilePictureURL() const { return profilePictureURL_; }
    const std::string& captionText() const { return captionText_; }
    const std::string& userNameAndTimeText() const { return userNameAndTimeText_; }
    const UsersAndTags& usersAndTags() const { return usersAndTags_; }
    bool hasMentions() const { return usersAndTags_.userNamesLength > 0 || usersAndTags_.tagsLength > 0; }

    // On the end of a touch on the caption (not one a list took to scroll), opens the mentions.
    void onCaptionTouch(runtime::TouchEvent& event);
    // Opens the mentions screen with this control and its lists of user names and tags.
    void openMentions();

    void dispose() override;

protected:
    // A control whose owner follows the touches itself (a list row) does not listen on its caption.
    void setListensToCaptionTouches(bool value) { listensToCaptionTouches_ = value; }
    // Sizes and places the picture and its placeholder as a square at the left edge.
    void placeProfilePicture(int size);

    std::shared_ptr<runtime::Image> profilePicturePlaceholder;
    std::shared_ptr<VisualPhoto> profilePicture;
    std::shared_ptr<FTELabelWithUsersAndTags> caption;
    std::shared_ptr<FTELabel> userNameAndTimeLabel;
    bool hasProfilePicture = false;

private:
    void applyData();

    double captionFontSize_;
    double userNameAndTimeLabelFontSize_;
    std::string profilePictureURL_;
    std::string captionText_;
    std::string userNameAndTimeText_;
    UsersAndTags usersAndTags_;
    bool listensToCaptionTouches_ = true;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
