#pragma once

#include "graphics/Control.h"
#include "lists/PhotosList.h"
#include "runtime/display/Image.h"

#include <memory>
#include <string_view>

namespace halvane {

class PhotoStream;

// One film strip: a small photos list on the film-negative background, whose sprocket holes move
// with the photos. A tap on the strip dispatches STRIP_CLICK, a bubbling PhotosListClickEvent, so
// that the main window hears the taps of every strip on any screen and opens the stream there.
class Negative : public Control {
public:
    static constexpr std::string_view STRIP_CLICK = "stripClick";

    void initialize() override;
    // None forgets the stream and leaves the row as it is; the stream shown changes nothing.
    void loadPhotoStream(const std::shared_ptr<PhotoStream>& photoStream);
    // Forgets the stream and empties the row, giving its images back.
    void clear();
    int getHorizontalScrollPosition() const;
    // At once, without animation.
    void setHorizontalScrollPosition(int position);

    // x of the background for a sideways offset of the row, with P the hole pitch: it moves with
    // the photos by less than one pitch and never shows its left end.
    static double backgroundX(double offset, double holePitch);

    const std::shared_ptr<PhotoStream>& photoStream() const { return photoStream_; }
    const std::shared_ptr<PhotosList>& photosList() const { return photosList_; }
    const std::shared_ptr<runtime::Image>& negativeBackground() const { return negativeBackground_; }

    std::string className() const override { return "Negative"; }

protected:
    void validateSize() override;

private:
    void onListScroll();
    void onListClick(runtime::Event& event);
    double holePitch() const;

    std::shared_ptr<PhotoStream> photoStream_;
    std::shared_ptr<PhotosList> photosList_;
    std::shared_ptr<runtime::Image> negativeBackground_;
    int laidOutWidth_ = -1;
    runtime::SubscriptionBag listSubscriptions_;
};

}  // namespace halvane
