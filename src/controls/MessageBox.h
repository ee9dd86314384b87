#pragma once

#include "graphics/Control.h"
#include "runtime/events/EventDispatcher.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class Quad;
class Stage;
class TouchEvent;
}  // namespace halvane::runtime

namespace halvane {

class FTELabel;
class Frame;
class LabelButton;

// The app's one dialog: a message with one or two captioned buttons over a darkened screen, opened
// from anywhere by showMessage. Boxes sit on the stage above everything else; the newest is on top
// and takes the touches. A button's touch ending closes the box, then calls its handler.
class MessageBox : public Control {
public:
    using Handler = std::function<void()>;

    static constexpr double COVER_ALPHA = 0.7;
    static constexpr int BORDER_THICKNESS = 2;
    static constexpr double FONT_SIZE = 22;

    // The stage the boxes open on; the app sets it once at start-up.
    static void setStage(const std::shared_ptr<runtime::Stage>& stage);
    // That stage while it lives, else null.
    static std::shared_ptr<runtime::Stage> boxesStage();
    // Returns at once; the answer arrives through the handlers. An empty cancel caption shows the
    // OK button alone. Without a stage the message goes to the log and no box opens (null).
    static std::shared_ptr<MessageBox> showMessage(std::string_view message, Handler onOKButtonClick = {},
                                                   Handler onCancelButtonClick = {},
                                                   std::string_view okButtonCaption = "OK",
                                                   std::string_view cancelButtonCaption = "Cancel");
    // Closes every open box without calling any handler.
    static void closeOpenMessageBoxes();
    // Oldest first.
    static const std::vector<std::shared_ptr<MessageBox>>& openMessageBoxes();

    MessageBox();

    void initialize() override;
    void show(std::string_view message, std::string_view okButtonCaption, std::string_view cancelButtonCaption,
              Handler onOKButtonClick, Handler onCancelButtonClick);
    // Takes the box off the stage and out of the open boxes, without calling a handler.
    void close();

    const std::shared_ptr<FTELabel>& label() const { return label_; }
    const std::shared_ptr<LabelButton>& okButton() const { return okButton_; }
    const std::shared_ptr<LabelButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<Frame>& border() const { return border_; }
    const std::shared_ptr<runtime::Quad>& cover() const { return cover_; }
    const std::shared_ptr<runtime::Quad>& background() const { return background_; }
    bool showsCancelButton() const { return showCancelButton_; }

    // The parts the loading box shares: the darkening cover of the whole stage and the box's face,
    // white to light grey.
    static std::shared_ptr<runtime::Quad> makeCover(double stageWidth, double stageHeight);
    static std::shared_ptr<runtime::Quad> makeFace(double width, double height);

protected:
    void validateSize() override;

private:
    void onButtonTouch(runtime::TouchEvent& event, const std::shared_ptr<LabelButton>& button, bool isOK);

    std::shared_ptr<runtime::Quad> cover_;
    std::shared_ptr<runtime::Quad> background_;
    std::shared_ptr<Frame> border_;
    std::shared_ptr<FTELabel> label_;
    std::shared_ptr<LabelButton> okButton_;
    std::shared_ptr<LabelButton> cancelButton_;
    Handler okButtonClickHandler_;
    Handler cancelButtonClickHandler_;
    bool showCancelButton_ = true;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
