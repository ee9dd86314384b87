/*
 * Shows a centred text in a framed box over a cover that spans the stage. create() makes the box,
 * puts it on the stage and hides it; after that show() and hide() only switch its visibility.
 * validateSize() reads the stage's size, so the box must be on a stage when it is laid out, and it
 * measures the label before the frame and the face, which take their size from it.
 */
#include "controls/LoadingBox.h"

#include "app/Constants.h"
#include "controls/Frame.h"
#include "controls/MessageBox.h"
#include "graphics/FTELabel.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"

namespace halvane {

std::shared_ptr<LoadingBox> LoadingBox::create(runtime::Stage& stage) {
    auto box = std::make_shared<LoadingBox>();
    stage.addChild(box);
    box->hide();
    return box;
}

LoadingBox::LoadingBox()
    : border_(std::make_shared<Frame>(MessageBox::BORDER_THICKNESS, 0x000000)),
      label_(std::make_shared<FTELabel>(FONT_SIZE, "Halvane", 0x000000)) {}

void LoadingBox::initialize() {
    Control::initialize();
    addChild(border_);
    addChild(label_);
    label_->setCentredLines(true);
    label_->setText("Loading...");
}

void LoadingBox::dispose() {
    // The parent may hold the last reference; keep this box alive until its own dispose is done.
    auto self = weak_from_this().lock();
    removeFromParent();
    Control::dispose();
}

void LoadingBox::validateSize() {
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    const double SW = stage()->stageWidth();
    const double SH = stage()->stageHeight();

    if (cover_) removeChild(cover_.get(), true);
    // Index 0 for the cover and, further down, 1 for the face keep both beneath the border and
    // label added in initialize().
    cover_ = addChildAt(MessageBox::makeCover(SW, SH), 0);

    label_->setMaxSize(int(SW * 0.8) - int(2 * D), int(SH * 0.6));
    label_->validate();
    const double labelWidth = label_->width();
    const double labelHeight = label_->height();
    const int w = int(D + labelWidth + D);
    const int h = int(D + labelHeight + D);
    label_->setPosition(int(SW * 0.5 - labelWidth * 0.5), int(SH * 0.5 - labelHeight * 0.5));

    // A label of 200 by 30 with D at 10 gives 220 by 50, and the frame is a fifth larger: 264 by
    // 60.
    const int borderWidth = int(w * 1.2);
    const int borderHeight = int(h * 1.2);
    border_->setExplicitSize(borderWidth, borderHeight);
    border_->validate();
    border_->setPosition(int(SW * 0.5 - borderWidth * 0.5), int(SH * 0.5 - borderHeight * 0.5));

    if (background_) removeChild(background_.get(), true);
    background_ = addChildAt(MessageBox::makeFace(borderWidth, borderHeight), 1);
    background_->setPosition(border_->x(), border_->y());
}

}  // namespace halvane
