#pragma once

#include "controls/RowTouch.h"
#include "graphics/Control.h"
#include "lists/PhotoStreamsListPhotoStreamItemView.h"
#include "lists/TitleItemView.h"
#include "runtime/list/IListItemRenderer.h"

#include <memory>

namespace halvane {

namespace runtime {
class TouchEvent;
}

// A row of a list of strips: the list's shared title view on the title row, the renderer's own
// strip view on a strip row, nothing on the spacer row at the end (which leaves room for the
// lowest strip's tilt). Rows are as wide as the stage; strips are Constants::STRIP_HEIGHT high.
class PhotoStreamsListItemRenderer : public Control, public runtime::IListItemRenderer {
public:
    PhotoStreamsListItemRenderer(std::shared_ptr<TitleItemView> titleItemView, PhotoStreamItemViewFactory photoStreamItemViewFactory);

    void setData(const runtime::ListItem& value) override;
    void setOwner(runtime::ScrollList* value) override;
    // Strip rows only: the strip's offset goes into the item, and back to the strip.
    void saveScrollPosition();
    void restoreScrollPosition();

    double layoutWidth() const override { return rowWidth_; }
    double layoutHeight() const override { return rowHeight_; }

    // The spacer below the last strip: how far a strip's right end drops, less the strip gap.
    static int spacerHeight(double stageWidth);

    const std::shared_ptr<PhotoStreamsListPhotoStreamItemView>& photoStreamItemView() const { return photoStreamItemView_; }
    const std::shared_ptr<TitleItemView>& titleItemView() const { return titleItemView_; }

    std::string className() const override { return "PhotoStreamsListItemRenderer"; }

protected:
    void validateSize() override;

private:
    enum class RowKind { None, Title, Strip, Spacer };

    RowKind kindOf(const runtime::ListItem& item) const;
    void redraw();
    void measure();
    void takeOffTitleView();
    void onTouch(runtime::TouchEvent& event);

    std::shared_ptr<TitleItemView> titleItemView_;
    PhotoStreamItemViewFactory photoStreamItemViewFactory_;
    std::shared_ptr<PhotoStreamsListPhotoStreamItemView> photoStreamItemView_;
    RowKind measuredKind_ = RowKind::None;
    bool dataInvalid_ = false;
    double rowWidth_ = 0;
    double rowHeight_ = 0;
    runtime::Subscription touch_;
    runtime::Subscription removedFromStage_;
    RowTouch rowTouch_;
};

}  // namespace halvane
