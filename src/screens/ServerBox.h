#pragma once

#include "graphics/Control.h"
#include "runtime/events/EventDispatcher.h"
#include "service/mastodon/InstanceProbe.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvane::runtime {
class HttpClient;
class Quad;
class TextInput;
}  // namespace halvane::runtime

namespace halvane {

class FTELabel;
class Frame;
class LabelButton;

// The sign-in's choice of a Mastodon-compatible server (Pixelfed, Mastodon): a title, the one-line
// box for the address, a "Sign in" button (Return does the same) and a line for what went wrong,
// centred on the app's background over the whole stage. What the user typed is read as a server's
// origin ("pixelfed.social" is https://pixelfed.social); a bad address says why at once. Then the
// server is asked for its instance record, "Connecting..." with the button off meanwhile: a server
// that answers as one is chosen, anything else says so and the box takes the address again.
class ServerBox : public Control {
public:
    static constexpr std::string_view TITLE_TEXT = "Your server";
    static constexpr std::string_view HINT_TEXT = "The address of your Pixelfed or Mastodon server, for example pixelfed.social";
    static constexpr std::string_view BUTTON_TEXT = "Sign in";
    static constexpr std::string_view CONNECTING_TEXT = "Connecting...";
    static constexpr double TITLE_FONT_SIZE = 42;
    static constexpr double TEXT_FONT_SIZE = 20;
    static constexpr std::uint32_t TEXT_BOX_COLOR = 0xFFFFFF;
    static constexpr std::uint32_t TEXT_BOX_FOCUSED_COLOR = 0xEEEEEE;

    using Chosen = std::function<void(const std::string& origin)>;

    explicit ServerBox(runtime::HttpClient& http,
                       std::chrono::milliseconds probeDeadline = mastodon::InstanceProbe::DEADLINE);
    ~ServerBox() override;

    // Shows the box with `text` in it and the focus on it; `onChosen` hears the server, once.
    void open(std::string_view text, Chosen onChosen);
    // What the button and Return do.
    void submit();

    bool isConnecting() const { return probe_.active(); }
    const std::shared_ptr<runtime::TextInput>& textBox() const { return textBox_; }
    const std::shared_ptr<LabelButton>& signInButton() const { return button_; }
    const std::shared_ptr<FTELabel>& messageLabel() const { return message_; }
    // The line under the button: an error, "Connecting...", or "".
    std::string message() const;

    void initialize() override;
    void dispose() override;
    std::string className() const override { return "ServerBox"; }

protected:
    void validateSize() override;

private:
    void onProbed(const std::string& origin, const mastodon::InstanceProbe::Result& result);
    void showMessage(std::string_view text);
    void updateButton();

    mastodon::InstanceProbe probe_;
    Chosen onChosen_;
    std::string pendingText_;
    std::shared_ptr<runtime::Quad> background_;
    std::shared_ptr<FTELabel> title_;
    std::shared_ptr<FTELabel> hint_;
    std::shared_ptr<runtime::TextInput> textBox_;
    std::shared_ptr<Frame> textBoxBorder_;
    std::shared_ptr<LabelButton> button_;
    std::shared_ptr<FTELabel> message_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
