/*
 * Turns typed text into the origin of a server that has answered. The button and Return both lead
 * to submit(), which normalizes the text and starts the probe; onProbed() then either hands the
 * origin to the callback or opens the box for another try. Whether a connection is under way is
 * known only from the probe, so updateButton() has to follow a change of the probe as well as of
 * the text. open() may come before initialize(): the text then waits in pendingText_.
 */
#include "screens/ServerBox.h"

#include "app/Constants.h"
#include "controls/ButtonTap.h"
#include "controls/Frame.h"
#include "controls/LabelButton.h"
#include "graphics/FTELabel.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/text/TextInput.h"
#include "service/mastodon/ServerAddress.h"

#include <algorithm>

namespace halvane {

ServerBox::ServerBox(runtime::HttpClient& http, std::chrono::milliseconds probeDeadline) : probe_(http, probeDeadline) {}

ServerBox::~ServerBox() = default;

void ServerBox::initialize() {
    Control::initialize();
    // The window's background: the box stands in for the whole screen and takes every touch on it.
    background_ = addChild(std::make_shared<runtime::Quad>(1, 1));
    background_->setName("serverBoxBackground");
    // The corners run from white to 0x999999, with the other two exactly halfway: 0xCC is 204, the
    // mean of 255 and 153.
    background_->setVertexColor(0, 0xFFFFFF);
    background_->setVertexColor(1, 0xCCCCCC);
    background_->setVertexColor(2, 0xCCCCCC);
    background_->setVertexColor(3, 0x999999);

    title_ = addChild(std::make_shared<FTELabel>(TITLE_FONT_SIZE));
    title_->setName("serverBoxTitle");
    title_->setText(TITLE_TEXT);
    title_->setTouchable(false);
    hint_ = addChild(std::make_shared<FTELabel>(TEXT_FONT_SIZE));
    hint_->setName("serverBoxHint");
    hint_->setCentredLines(true);
    hint_->setText(HINT_TEXT);
    hint_->setTouchable(false);

    runtime::TextFormat format;
    format.font = std::string(Constants::TEXT_BOX_FONT_NAME);
    format.size = Constants::applyScreenSize(Constants::TEXT_BOX_FONT_SIZE);
    format.color = 0x000000;
    textBox_ = addChild(std::make_shared<runtime::TextInput>(format));
    textBox_->setName("serverTextBox");
    textBox_->setBackgroundColor(TEXT_BOX_COLOR);
    textBox_->setFocusedBackgroundColor(TEXT_BOX_FOCUSED_COLOR);
    // Text given to open() before the box existed. The listeners are attached further down, so the
    // updateButton() at the end is what accounts for it.
    if (!pendingText_.empty()) textBox_->setText(pendingText_);
    textBoxBorder_ = addChild(std::make_shared<Frame>(1, 0x000000));
    textBoxBorder_->setTouchable(false);

    button_ = addChild(std::make_shared<LabelButton>());
    button_->setName("signInButton");
    button_->setText(BUTTON_TEXT);

    message_ = addChild(std::make_shared<FTELabel>(TEXT_FONT_SIZE));
    message_->setName("serverBoxMessage");
    message_->setCentredLines(true);
    message_->setTouchable(false);

    subscriptions_ += textBox_->addEventListener(runtime::Event::CHANGE, [this] { updateButton(); });
    subscriptions_ += textBox_->addEventListener(runtime::TextInput::ENTER, [this] { submit(); });
    subscriptions_ += onButtonTap(*button_, [this] { submit(); });
    updateButton();
}

void ServerBox::open(std::string_view text, Chosen onChosen) {
    onChosen_ = std::move(onChosen);
    // A probe still running was started for the previous callback; its answer must not reach the
    // one just stored.
    probe_.cancel();
    pendingText_ = std::string(text);
    if (!initialized) return;
    textBox_->setText(text);
    showMessage("");
    // Needed even for unchanged text, since cancelling the probe changes what isConnecting()
    // tells.
    updateButton();
    textBox_->setFocus();
}

void ServerBox::submit() {
    // Return reaches this method without passing the button, so a disabled button alone would not
    // prevent a second probe.
    if (!initialized || isDisposed() || isConnecting()) return;
    const auto address = mastodon::ServerAddress::normalize(textBox_->text());
    if (!address.usable()) {
        showMessage(address.error);
        // To be put right at once.
        textBox_->setFocus();
        return;
    }
    textBox_->clearFocus();
    textBox_->setEnabled(false);
    showMessage(CONNECTING_TEXT);
    // The probe ends with the box: no answer reaches a box that is gone.
    probe_.probe(address.url, [this, origin = address.url](const mastodon::InstanceProbe::Result& result) {
        // The origin is captured by value because `address` is local to submit() and may be gone
        // when the answer comes.
        onProbed(origin, result);
    });
    // Has to follow the start of the probe: earlier, isConnecting() would still be false and the
    // button would stay on.
    updateButton();
}

void ServerBox::onProbed(const std::string& origin, const mastodon::InstanceProbe::Result& result) {
    textBox_->setEnabled(true);
    updateButton();
    if (result.outcome != mastodon::InstanceProbe::Outcome::Server) {
        showMessage(result.message);
        textBox_->setFocus();
        return;
    }
    showMessage("");
    // The callback is taken out of the member before it is called. It therefore runs at most once,
    // and may itself call open() with a new callback without that one being wiped afterwards. No
    // member is touched after the call.
    if (auto chosen = std::exchange(onChosen_, nullptr)) chosen(origin);
}

std::string ServerBox::message() const { return message_ ? message_->getText().value_or("") : ""; }

void ServerBox::showMessage(std::string_view text) {
    message_->setText(text);
    // The new text may have another width and height, so the centring has to be worked out again.
    invalidateSize();
}

void ServerBox::updateButton() {
    // The button is created after the text box, so a button that exists implies a text box to
    // read.
    if (button_) button_->setEnabled(!isConnecting() && !textBox_->text().empty());
}

// A negative explicit size counts as unset and gives way to the stage's; with neither, the size is
// 0.
void ServerBox::validateSize() {
    runtime::Stage* stage = this->stage();
    const double W = explicitWidth() >= 0 ? explicitWidth() : (stage ? stage->stageWidth() : 0);
    const double H = explicitHeight() >= 0 ? explicitHeight() : (stage ? stage->stageHeight() : 0);
    const double d = Constants::DISTANCE_BETWEEN_CONTROLS;
    background_->setWidth(W);
    background_->setHeight(H);

    // Leaves two control distances on each side; the lower bound keeps the width positive on a
    // very narrow or missing stage.
    const int textWidth = std::max(1, int(W - 4 * d));
    hint_->setMaxSize(textWidth);
    message_->setMaxSize(textWidth);
    // The labels and the button are validated before their heights are read, as the block's height
    // is summed from them.
    title_->validate();
    hint_->validate();
    message_->validate();
    button_->validate();
    const int boxWidth = std::max(1, int(W - 4 * d));
    const int boxHeight = Constants::TEXT_BOX_LINE_HEIGHT;

    // One block, centred on the stage; two lines are kept for the message, so nothing moves when it shows.
    const double messageHeight = std::max(message_->height(), hint_->height());
    // The message's slot is at least as tall as the hint: with a hint of 50, a message of 0 or 25
    // gives the same block. One of 75 makes the block 25 taller and moves its top up by about 12.
    const double blockHeight =
        title_->height() + d + hint_->height() + 2 * d + boxHeight + 2 * d + button_->height() + 2 * d + messageHeight;
    // Cut to a whole pixel: a height of 1000 and a block of 401 give 299, not 299.5. A block
    // taller than the screen starts above its top edge.
    double y = int((H - blockHeight) / 2);
    title_->setPosition(int((W - title_->width()) / 2), y);
    y += title_->height() + d;
    hint_->setPosition(int((W - hint_->width()) / 2), y);
    y += hint_->height() + 2 * d;
    textBox_->setPosition(int((W - boxWidth) / 2), y);
    textBox_->setSize(boxWidth, boxHeight);
    textBoxBorder_->setPosition(textBox_->x(), y);
    textBoxBorder_->setExplicitSize(boxWidth, boxHeight);
    textBoxBorder_->validate();
    y += boxHeight + 2 * d;
    button_->setPosition(int((W - button_->width()) / 2), y);
    y += button_->height() + 2 * d;
    message_->setPosition(int((W - message_->width()) / 2), y);
}

// The probe, the callback and the listeners go first, since the probe's and the listeners' lambdas
// hold a bare `this` and use the children.
void ServerBox::dispose() {
    probe_.cancel();
    onChosen_ = nullptr;
    subscriptions_.clear();
    Control::dispose();
}

}  // namespace halvane
