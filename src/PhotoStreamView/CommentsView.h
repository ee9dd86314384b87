#pragma once

#include "controls/ImageButton.h"
#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "lists/Negative.h"
#include "runtime/animation/Tween.h"
#include "runtime/core/Geometry.h"
#include "runtime/display/Quad.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/list/ListCollection.h"
#include "runtime/list/ScrollList.h"

#include <memory>

namespace halvane {

struct Comment;
class Photo;
class PhotoStreamScreen;

// The comments of one photo, newest held last listed first, on the photo-stream screen, which
// creates it once (hidden), fills it with showComments and slides it in and out. A tap on a writer's
// picture slides that writer's film strip in over the dimmed screen; a tap on the dim slides it out.
// Hiding keeps the scroll position and the strip for the next showing.
class CommentsView : public Control {
public:
    static constexpr double STRIP_SLIDE_DURATION = 1.0;
    static constexpr double DIM_ALPHA = 0.7;
    static constexpr double EMPTY_FONT_SIZE = 28;

    enum class StripState { Hidden, SlidingIn, Shown, SlidingOut };

    // The screen owns this view and outlives it.
    explicit CommentsView(PhotoStreamScreen& photoStreamView);

    void initialize() override;
    // Lists the comments the photo holds now, the last held first, at the position kept from the
    // last hide; the writer's strip goes at once.
    void showComments(const std::shared_ptr<Photo>& photo);
    // A row's picture was tapped: commentPosition is the row's top-left corner on the stage.
    void onUserProfileImageClick(const std::shared_ptr<Comment>& comment, runtime::Point commentPosition,
                                 runtime::Point profilePictureSize);
    // Closes the writer's strip if it is shown (or sliding in), otherwise leaves the screen.
    void goBack();

    const std::shared_ptr<Photo>& photo() const { return photo_; }
    int viewWidth() const { return viewWidth_; }
    const std::shared_ptr<runtime::ScrollList>& commentList() const { return commentList_; }
    const std::shared_ptr<runtime::ListCollection>& comments() const { return comments_; }
    const std::shared_ptr<ImageButton>& upButton() const { return upButton_; }
    const std::shared_ptr<runtime::DisplayObjectContainer>& userPhotoStripContainer() const { return userPhotoStripContainer_; }
    const std::shared_ptr<runtime::Quad>& userPhotoStripBackground() const { return userPhotoStripBackground_; }
    const std::shared_ptr<Negative>& userPhotoStrip() const { return userPhotoStrip_; }
    int commentsListScrollingPosition() const { return commentsListScrollingPosition_; }
    // Said where a photo has no comment at all, rather than an empty page.
    static constexpr std::string_view NO_COMMENTS_TEXT = "No comments yet";
    const std::shared_ptr<FTELabel>& emptyLabel() const { return emptyLabel_; }
    StripState stripState() const { return stripState_; }

    void dispose() override;
    std::string className() const override { return "CommentsView"; }

protected:
    void validateSize() override;
    void onShow() override;
    void onHide() override;

private:
    void showStrip();
    void hideStrip();
    void hideStripAtOnce();
    void revealStrip();
    void stopStripTweens();
    void advanceTweens(double seconds);
    double listHeightOnStage() const;
    // Listens to the frames while something moves: the strip's tweens or the screen's slide.
    // The photo's comments as the list shows them, newest first.
    void listComments();
    // The empty page's notice shows while the photo holds no comment and has none to load.
    void showWhetherEmpty();
    void onAllCommentsLoaded();
    void watchFrames();
    void onFrame(double seconds);
    // Whether the list moved on the stage since the last call.
    bool followSlide();

    PhotoStreamScreen& photoStreamView_;
    std::shared_ptr<Photo> photo_;
    int viewWidth_ = 0;
    std::shared_ptr<runtime::ScrollList> commentList_;
    std::shared_ptr<runtime::ListCollection> comments_ = std::make_shared<runtime::ListCollection>();
    std::shared_ptr<ImageButton> upButton_;
    std::shared_ptr<runtime::DisplayObjectContainer> userPhotoStripContainer_;
    std::shared_ptr<runtime::Quad> userPhotoStripBackground_;
    std::shared_ptr<Negative> userPhotoStrip_;
    int commentsListScrollingPosition_ = 0;
    std::weak_ptr<Photo> positionPhoto_;
    std::shared_ptr<FTELabel> emptyLabel_;  // whose list the position was saved from
    StripState stripState_ = StripState::Hidden;
    // The strip was up when the screen was covered, to come back with it.
    bool stripWasShown_ = false;
    double listTopOnStage_ = 0;
    std::shared_ptr<runtime::Tween> dimTween_;
    std::shared_ptr<runtime::Tween> slideTween_;
    runtime::SubscriptionBag subscriptions_;
    runtime::Subscription enterFrame_;
    runtime::Subscription photoComments_;
    static constexpr int QUIET_FRAMES_BEFORE_REST = 2;
    int quietFrames_ = 0;
};

}  // namespace halvane
