#pragma once

#include "runtime/core/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace halvane {

// The bar under the login web view that leaves it ("Back to Halvane"). It lives on the native
// overlay above the app, not on the GPU display list. The bar works out its own layout and takes the
// clicks; a Presenter measures the text and draws the bar where there is a native overlay.
class WebViewCloseBar {
public:
    static constexpr std::string_view TEXT = "Back to Halvane";
    static constexpr std::string_view FONT_NAME = "Halvane";
    static constexpr int FONT_SIZE = 24;
    static constexpr std::uint32_t BAR_COLOR = 0x000000;
    static constexpr std::uint32_t TEXT_COLOR = 0xFFFFFF;

    struct LineMetrics {
        double width = 0;
        double height = 0;
        double ascent = 0;
    };

    struct Layout {
        runtime::Rectangle bar;  // on the stage
        int textX = 0;           // start of the line, relative to the bar
        int textBaselineY = 0;   // baseline of the line, relative to the bar
        int fontSize = 0;
    };

    class Presenter {
    public:
        virtual ~Presenter() = default;
        // One line of TEXT in the font at that size, no wider than maxWidth.
        virtual LineMetrics measure(int fontSize, double maxWidth) = 0;
        // Puts the bar on the overlay (again, after a resize) or takes it off.
        virtual void show(const Layout& layout) = 0;
        virtual void hide() = 0;
    };

    // No presenter: nothing is drawn (headless), the bar keeps its place and takes clicks.
    explicit WebViewCloseBar(std::shared_ptr<Presenter> presenter = nullptr);

    static Layout layoutFor(double stageWidth, double stageHeight, int fontSize, LineMetrics line);

    // Built for the stage once, at the first show; shown and hidden with the web view.
    void show(double stageWidth, double stageHeight);
    void hide();
    bool isShown() const { return shown_; }
    const Layout& layout() const { return layout_; }
    // Top of the bar on the stage: the web view ends there.
    double top() const { return layout_.bar.y; }

    // A click on the overlay at that stage position; true when it hit the shown bar.
    bool handleClick(double stageX, double stageY);
    // What a click on the bar does (the client closes the web view).
    std::function<void()> onClick;

private:
    std::shared_ptr<Presenter> presenter_;
    Layout layout_;
    bool built_ = false;
    double builtForWidth_ = 0;
    double builtForHeight_ = 0;
    bool shown_ = false;
};

}  // namespace halvane
