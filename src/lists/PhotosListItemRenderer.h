#pragma once

#include "controls/RowTouch.h"
#include "graphics/Control.h"
#include "controls/ListItemRendererView.h"
#include "runtime/list/IListItemRenderer.h"

#include <memory>

namespace halvane {

class PhotosListPhotoStreamItemView;
class PhotosListPhotoItemView;
class PhotosListLoadingItemView;
class PhotosListNinePhotosItemView;

namespace runtime {
class TouchEvent;
}

// A square cell of a photos list, as high as the list. It keeps one view of each kind (stream,
// photo, loading, and in large lists the page of nine) for its whole life and shows the one its
// item needs. Every touch inside the square reaches it; a touch that ends where it began, without
// having scrolled anything, is a tap.
class PhotosListItemRenderer : public Control, public runtime::IListItemRenderer {
public:
    explicit PhotosListItemRenderer(bool isLargeList);

    void setData(const runtime::ListItem& value) override;
    void setOwner(runtime::ScrollList* value) override;

    double layoutWidth() const override { return size_; }
    double layoutHeight() const override { return size_; }
    runtime::DisplayObject* hitTest(runtime::Point localPoint) override;

    const std::shared_ptr<ListItemRendererView>& currentView() const { return currentView_; }
    const std::shared_ptr<PhotosListPhotoStreamItemView>& photoStreamItemView() const { return photoStreamItemView_; }
    const std::shared_ptr<PhotosListPhotoItemView>& photoItemView() const { return photoItemView_; }
    const std::shared_ptr<PhotosListLoadingItemView>& loadingItemView() const { return loadingItemView_; }
    const std::shared_ptr<PhotosListNinePhotosItemView>& ninePhotosItemView() const { return ninePhotosItemView_; }
    bool isLargeList() const { return isLargeList_; }

    std::string className() const override { return "PhotosListItemRenderer"; }

protected:
    void validateSize() override;

private:
    void createViews();
    void redraw();
    void hideCurrentView();
    void onTouch(runtime::TouchEvent& event);
    void click(runtime::Point localPoint);

    bool isLargeList_;
    bool dataInvalid_ = false;
    double size_ = 0;
    std::shared_ptr<ListItemRendererView> currentView_;
    std::shared_ptr<PhotosListPhotoStreamItemView> photoStreamItemView_;
    std::shared_ptr<PhotosListPhotoItemView> photoItemView_;
    std::shared_ptr<PhotosListLoadingItemView> loadingItemView_;
    std::shared_ptr<PhotosListNinePhotosItemView> ninePhotosItemView_;
    runtime::Subscription touch_;
    runtime::Subscription removedFromStage_;
    RowTouch rowTouch_;
};

}  // namespace halvane
