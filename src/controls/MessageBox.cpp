/*
 * Opens dialogs on a stage registered beforehand and reports the user's choice through callbacks.
 * showMessage() enters a new box in the list of open boxes, adds it to the stage and fills it with
 * show(); the layout follows in validateSize(), which needs the stage's size. A button touch and
 * closeOpenMessageBoxes() both end in close(), which undoes all of this: list entry, touch
 * subscriptions, handlers and place on the stage. The stage and the list belong to the current app
 * context, not to a single box.
 */
#include "controls/MessageBox.h"

#include "app/Constants.h"
#include "controls/Frame.h"
#include "controls/LabelButton.h"
#include "graphics/FTELabel.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

#include <algorithm>

namespace halvane {

namespace {

// The dialog state of one app context. The stage is held weakly, so it can go away while this
// state remains, and users must lock it and check for null; the open boxes are held strongly until
// they close.
struct MessageBoxes {
    std::weak_ptr<runtime::Stage> stage;
    std::vector<std::shared_ptr<MessageBox>> open;
};

std::weak_ptr<runtime::Stage>& boxStage() { return runtime::AppContext::current().get<MessageBoxes>().stage; }

std::vector<std::shared_ptr<MessageBox>>& openBoxes() { return runtime::AppContext::current().get<MessageBoxes>().open; }

}  // namespace

void MessageBox::setStage(const std::shared_ptr<runtime::Stage>& stage) { boxStage() = stage; }

std::shared_ptr<runtime::Stage> MessageBox::boxesStage() { return boxStage().lock(); }

std::shared_ptr<MessageBox> MessageBox::showMessage(std::string_view message, Handler onOKButtonClick,
                                                    Handler onCancelButtonClick, std::string_view okButtonCaption,
                                                    std::string_view cancelButtonCaption) {
    auto stage = boxStage().lock();
    if (!stage) {
        runtime::log::warning("No stage for the message: " + std::string(message));
        return nullptr;
    }
    auto box = std::make_shared<MessageBox>();
    openBoxes().push_back(box);
    stage->addChild(box);
    // The box owns both handlers from here on and keeps them until close() drops them.
    box->show(message, okButtonCaption, cancelButtonCaption, std::move(onOKButtonClick),
              std::move(onCancelButtonClick));
    return box;
}

void MessageBox::closeOpenMessageBoxes() {
    // Closing edits the list; work on a copy.
    auto boxes = openBoxes();
    for (auto& box : boxes) box->close();
    openBoxes().clear();
}

const std::vector<std::shared_ptr<MessageBox>>& MessageBox::openMessageBoxes() { return openBoxes(); }

std::shared_ptr<runtime::Quad> MessageBox::makeCover(double stageWidth, double stageHeight) {
    auto cover = std::make_shared<runtime::Quad>(stageWidth, stageHeight, 0x000000);
    // At 0.7 the black lets 30 percent of the picture beneath through: a white of 255 shows as
    // about 77.
    cover->setAlpha(COVER_ALPHA);
    return cover;
}

std::shared_ptr<runtime::Quad> MessageBox::makeFace(double width, double height) {
    auto face = std::make_shared<runtime::Quad>(width, height);
    face->setVertexColor(0, 0xFFFFFF);
    // Vertices 1 and 2 share the middle grey, so the shading runs from vertex 0 to vertex 3.
    face->setVertexColor(1, 0xF1F1F1);
    face->setVertexColor(2, 0xF1F1F1);
    face->setVertexColor(3, 0xEEEEEE);
    return face;
}

MessageBox::MessageBox()
    : border_(std::make_shared<Frame>(BORDER_THICKNESS, 0x000000)),
      label_(std::make_shared<FTELabel>(FONT_SIZE, "Halvane", 0x000000)),
      okButton_(std::make_shared<LabelButton>()),
      cancelButton_(std::make_shared<LabelButton>()) {}

void MessageBox::initialize() {
    Control::initialize();
    addChild(border_);
    addChild(label_);
    label_->setCentredLines(true);
    addChild(okButton_);
    addChild(cancelButton_);
    subscriptions_ += okButton_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this](runtime::TouchEvent& event) { onButtonTouch(event, okButton_, true); });
    subscriptions_ += cancelButton_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH,
        [this](runtime::TouchEvent& event) { onButtonTouch(event, cancelButton_, false); });
}

void MessageBox::show(std::string_view message, std::string_view okButtonCaption,
                      std::string_view cancelButtonCaption, Handler onOKButtonClick, Handler onCancelButtonClick) {
    label_->setText(message);
    okButton_->setText(okButtonCaption);
    cancelButton_->setText(cancelButtonCaption);
    showCancelButton_ = !cancelButtonCaption.empty();
    // The cancel button's visibility and the room for the new texts are settled in validateSize(),
    // so the values set above need a new layout to show.
    invalidateSize();
    okButtonClickHandler_ = std::move(onOKButtonClick);
    cancelButtonClickHandler_ = std::move(onCancelButtonClick);
}

void MessageBox::close() {
    auto& boxes = openBoxes();
    // Finds the box by address; a box that is no longer listed, or never was, leaves the list as
    // it is.
    std::erase_if(boxes, [this](const std::shared_ptr<MessageBox>& box) { return box.get() == this; });
    subscriptions_.clear();
    okButtonClickHandler_ = nullptr;
    cancelButtonClickHandler_ = nullptr;
    removeFromParent(true);
}

void MessageBox::onButtonTouch(runtime::TouchEvent& event, const std::shared_ptr<LabelButton>& button, bool isOK) {
    // Began and moving touches leave the box open; only an end on this button counts as an answer.
    if (!event.getTouch(button.get(), runtime::TouchPhase::Ended)) return;
    // The handler may open another box or close every box; this one is already gone by then.
    Handler handler = isOK ? okButtonClickHandler_ : cancelButtonClickHandler_;
    close();
    if (handler) handler();
}

void MessageBox::validateSize() {
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    const double SW = stage()->stageWidth();
    const double SH = stage()->stageHeight();

    if (cover_) removeChild(cover_.get(), true);
    // The cover goes to the bottom and the face, at index 1 below, right above it, so border,
    // label and buttons stay in front.
    cover_ = addChildAt(makeCover(SW, SH), 0);

    // On a stage of 1000 by 800 with D at 10 the text may take 800 - 20 = 780 by 480.
    label_->setMaxSize(int(SW * 0.8) - int(2 * D), int(SH * 0.6));
    label_->validate();

    // Two passes give both buttons the same width: the first measures each with its own caption,
    // the second lays both out at the larger of the two widths.
    okButton_->validate();
    cancelButton_->validate();
    const int buttonWidth = int(std::max(okButton_->width(), cancelButton_->width()));
    okButton_->setExplicitWidth(buttonWidth);
    cancelButton_->setExplicitWidth(buttonWidth);
    okButton_->validate();
    cancelButton_->validate();

    const double labelWidth = label_->width();
    const double labelHeight = label_->height();
    const double okWidth = okButton_->width();
    const double okHeight = okButton_->height();
    // The cancel button takes its room also when it is hidden.
    const double W = std::max(labelWidth, D + okWidth + D + cancelButton_->width() + D);
    // The left edge of the content, W wide and centred. For SW 1000, D 10, a label of 200 and
    // buttons of 100, W is max(200, 230) = 230 and L is 385.
    const double L = int(SW * 0.5 - W * 0.5);

    label_->setPosition(int(SW * 0.5 - labelWidth * 0.5), int(SH * 0.5 - (D + labelHeight + D + okHeight + D) * 0.5));

    cancelButton_->setVisible(showCancelButton_);
    // Two buttons are centred at a quarter and three quarters of W: with the numbers above, OK
    // starts at int(385 + 57.5 - 50) = 392 and Cancel at int(385 + 172.5 - 50) = 507.
    if (showCancelButton_) {
        okButton_->setX(int(L + W / 4 - okWidth * 0.5));
        cancelButton_->setX(int(L + W * 0.75 - okWidth * 0.5));
    } else {
        okButton_->setX(int(L + D + W * 0.5 - okWidth * 0.5));
    }
    const double buttonsY = label_->y() + labelHeight + D;
    okButton_->setY(buttonsY);
    cancelButton_->setY(buttonsY);

    const double borderWidth = D + W + D;
    const double borderHeight = D + labelHeight + D + okHeight + D;
    border_->setExplicitSize(int(borderWidth), int(borderHeight));
    border_->validate();
    // The vertical position comes out D above the label: for D 10, a label 40 high and buttons 30
    // high, the offset is 80 / 2 - 100 / 2 = -10.
    border_->setPosition(int(SW * 0.5 - borderWidth * 0.5),
                         int(label_->y() + (labelHeight + D + okHeight) * 0.5 - borderHeight * 0.5));

    if (background_) removeChild(background_.get(), true);
    // The face takes the border's explicit size, already cut to whole numbers, so the two match
    // exactly.
    background_ = addChildAt(makeFace(border_->explicitWidth(), border_->explicitHeight()), 1);
    background_->setPosition(border_->x(), border_->y());
}

}  // namespace halvane
