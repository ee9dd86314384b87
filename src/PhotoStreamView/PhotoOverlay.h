#pragma once

#include "PhotoStreamView/PhotoOverlayTitle.h"
#include "controls/ImageButton.h"
#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>

namespace halvane {

class Photo;
class PhotoStream;
class PhotoStreamScreen;

namespace runtime {
class TouchEvent;
}

// The overlay of a photo's page on the photo-stream screen: the title block above the negative
// (owner's picture, name, age, caption) and, below it, like or unlike and the comments button
// with their counts. A boost's caption ends with the line "boosted from @owner"; the alt text of
// the medium shown can take the caption's place; a photo hidden behind a spoiler hides its caption. Created once by the screen and reused for every photo page; lays itself out
// in stage coordinates.
class PhotoOverlay : public Control {
public:
    // The screen owns the overlay and outlives it.
    explicit PhotoOverlay(PhotoStreamScreen& userView);

    void initialize() override;
    // The page shown; a null photo leaves the controls as they are. Stops following the details
    // of the photo shown before, and loads this one's likes and comments when due.
    void loadPhoto(std::shared_ptr<PhotoStream> photoStream, std::shared_ptr<Photo> photo);

    // Shows the alt text of the medium shown in place of the caption, or the caption again.
    void toggleAltText();
    bool showingAltText() const { return showingAltText_; }
    // The caption as the header shows it: the alt text, or the caption with its boost line.
    std::string headerText() const;

    static constexpr std::string_view BOOSTED_FROM = "boosted from @";
    static constexpr std::string_view ALT_TEXT_PREFIX = "Alt text: ";

    const std::shared_ptr<PhotoStream>& photoStream() const { return photoStream_; }
    const std::shared_ptr<Photo>& photo() const { return photo_; }
    bool photoStreamIsUser() const { return photoStreamIsUser_; }
    bool processingLike() const { return processingLike_; }

    const std::shared_ptr<PhotoOverlayTitle>& header() const { return header_; }
    const std::shared_ptr<ImageButton>& likeButton() const { return likeButton_; }
    const std::shared_ptr<ImageButton>& unlikeButton() const { return unlikeButton_; }
    const std::shared_ptr<FTELabel>& likeCount() const { return likeCount_; }
    const std::shared_ptr<ImageButton>& commentButton() const { return commentButton_; }
    const std::shared_ptr<FTELabel>& commentCount() const { return commentCount_; }

    void dispose() override;
    std::string className() const override { return "PhotoOverlay"; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<ImageButton> addButton(const std::shared_ptr<runtime::Texture>& texture, void (PhotoOverlay::*action)());
    void fillControls();
    void onLikeTouch();
    void onLikeAnswered(const std::shared_ptr<Photo>& photo, bool succeeded);
    void onCommentTouch();
    void onHeaderTouch(runtime::TouchEvent& event);

    PhotoStreamScreen& userView_;
    std::shared_ptr<PhotoStream> photoStream_;
    std::shared_ptr<Photo> photo_;
    bool photoStreamIsUser_ = false;
    bool processingLike_ = false;
    bool showingAltText_ = false;

    std::shared_ptr<PhotoOverlayTitle> header_;
    std::shared_ptr<ImageButton> likeButton_;
    std::shared_ptr<ImageButton> unlikeButton_;
    std::shared_ptr<FTELabel> likeCount_;
    std::shared_ptr<ImageButton> commentButton_;
    std::shared_ptr<FTELabel> commentCount_;

    runtime::SubscriptionBag photoSubscriptions_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
