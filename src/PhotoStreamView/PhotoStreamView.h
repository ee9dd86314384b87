#pragma once

#include "PhotoStreamView/PhotoStreamScreen.h"
#include "controls/BackButton.h"
#include "graphics/Control.h"
#include "lists/PhotosList.h"
#include "model/PhotoMedium.h"
#include "runtime/display/Image.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>
#include <string_view>

namespace halvane::runtime {
class Juggler;
class TimerScheduler;
}  // namespace halvane::runtime

namespace halvane {

class CommentsView;
class Photo;
class PhotoOverlay;
class PhotoStream;
class PhotosListClickEvent;
class TagOverlay;
class UserOverlay;

// One user's or tag's photos: large squares on a band of film negative across the middle of the
// screen, or pages of nine; page 0 is the stream itself. Each page carries its overlay; a tap on a
// large photo zooms out to the grid, a tap on a grid photo zooms back in, the comment button
// slides the comments up. Created by the main window for each opening and disposed when popped.
class PhotoStreamView : public Control, public PhotoStreamScreen {
public:
    static constexpr double ZOOM_TIME = 0.5;
    static constexpr double COMMENTS_SLIDE_TIME = 1;

    // Usage since the app was last activated (likesCount is the overlays').
    static inline int viewsCount = 0;
    static inline int nineViewUsagesCount = 0;
    static inline int videoViewsCount = 0;

    // The page an offset of the row shows: the nearest whole page, halves going up.
    static int pageAt(double horizontalOffset, double pageWidth);

    // The animations run on the juggler; the back button's long press on the timers.
    PhotoStreamView(runtime::Juggler& juggler, runtime::TimerScheduler& timers);
    ~PhotoStreamView() override;

    void initialize() override;
    // Loads a stream and shows the photo's page, or page 0 without one.
    void showUser(const std::shared_ptr<PhotoStream>& photoStream, const std::shared_ptr<Photo>& photo = nullptr);

    // PhotoStreamScreen
    int availableSpaceAroundNegative() const override { return availableSpaceAroundNegative_; }
    void showCommentsView(const std::shared_ptr<Photo>& photo) override;
    void hideCommentsView() override;
    void scrollToUser() override;

    // The zoom between the large photos and the grid, around the photo.
    void switchLists(const std::shared_ptr<Photo>& photo);
    void onPhotoListItemClick(PhotosListClickEvent& event);
    void onNinePhotosListItemClick(PhotosListClickEvent& event);

    // The first film image; the overlays place themselves above and below it.
    const std::shared_ptr<runtime::Image>& negativeBackground() const { return negativeBackground1_; }
    const std::shared_ptr<runtime::Image>& negativeBackground2() const { return negativeBackground2_; }
    // The film's bottom edge on the stage.
    int negativeBottom() const;

    const std::shared_ptr<PhotoStream>& photoStream() const { return photoStream_; }
    const std::shared_ptr<runtime::DisplayObjectContainer>& photoArea() const { return photoArea_; }
    const std::shared_ptr<PhotosList>& photosList() const { return photosList_; }
    const std::shared_ptr<runtime::DisplayObjectContainer>& photosListWrapper() const { return photosListWrapper_; }
    const std::shared_ptr<PhotosList>& ninePhotosList() const { return ninePhotosList_; }
    const std::shared_ptr<PhotosList>& currentList() const { return currentList_; }
    const std::shared_ptr<PhotoOverlay>& photoOverlay() const { return photoOverlay_; }
    const std::shared_ptr<UserOverlay>& userOverlay() const { return userOverlay_; }
    const std::shared_ptr<TagOverlay>& tagOverlay() const { return tagOverlay_; }
    const std::shared_ptr<CommentsView>& commentsView() const { return commentsView_; }
    const std::shared_ptr<BackButton>& backButton() const { return backButton_; }
    int visiblePageIndex() const { return visiblePageIndex_; }
    int listsScrollOffset() const { return listsScrollOffset_; }
    bool inTransition() const { return inTransition_; }
    bool showingCommentsView() const { return showingCommentsView_; }

    void dispose() override;
    std::string className() const override { return "PhotoStreamView"; }

protected:
    void validateSize() override;
    void onShow() override;
    void onHide() override;

private:
    void onListScroll();
    void positionNegativeBackgrounds();
    void giveOverlaysTheirSize();
    void showNinePhotosList(const std::shared_ptr<Photo>& photo);
    void showPhotosList(const std::shared_ptr<Photo>& photo);
    void setListsTouchable(bool value);
    // The grid cell of the photo, in this screen's coordinates (the grid's page origin plus b).
    runtime::Rectangle cellOnScreen(const std::shared_ptr<Photo>& photo) const;
    void playVideo(const std::shared_ptr<Photo>& photo);
    PhotoMedium shownMedium(const std::shared_ptr<Photo>& photo) const;
    void onGoBack(bool returnToMainWindow);
    void closeVideo();
    void stopAnimations();

    runtime::Juggler& juggler_;
    runtime::TimerScheduler& timers_;

    std::shared_ptr<runtime::DisplayObjectContainer> photoArea_;
    std::shared_ptr<runtime::Image> negativeBackground1_;
    std::shared_ptr<runtime::Image> negativeBackground2_;
    int availableSpaceAroundNegative_ = 0;
    std::shared_ptr<PhotosList> photosList_;
    std::shared_ptr<runtime::DisplayObjectContainer> photosListWrapper_;
    std::shared_ptr<PhotosList> ninePhotosList_;
    std::shared_ptr<PhotosList> currentList_;
    int visiblePageIndex_ = -1;
    std::shared_ptr<PhotoStream> photoStream_;
    std::shared_ptr<PhotoOverlay> photoOverlay_;
    std::shared_ptr<UserOverlay> userOverlay_;
    std::shared_ptr<TagOverlay> tagOverlay_;
    std::shared_ptr<CommentsView> commentsView_;
    std::shared_ptr<BackButton> backButton_;
    int listsScrollOffset_ = 0;
    bool inTransition_ = false;
    bool showingCommentsView_ = false;

    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
