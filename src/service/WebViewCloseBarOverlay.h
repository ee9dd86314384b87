#pragma once

#include "service/WebViewCloseBar.h"

#include <memory>

namespace halvane::runtime {
class NativeOverlay;
class NativeBitmap;
}

namespace halvane {

// Draws the close bar as one bitmap on the window's native overlay, above the app.
class WebViewCloseBarOverlay final : public WebViewCloseBar::Presenter {
public:
    explicit WebViewCloseBarOverlay(runtime::NativeOverlay& overlay) : overlay_(overlay) {}
    ~WebViewCloseBarOverlay() override;

    WebViewCloseBar::LineMetrics measure(int fontSize, double maxWidth) override;
    void show(const WebViewCloseBar::Layout& layout) override;
    void hide() override;

    // The bar's picture while it is on the overlay (tests).
    std::shared_ptr<runtime::NativeBitmap> picture() const { return picture_; }

private:
    runtime::NativeOverlay& overlay_;
    std::shared_ptr<runtime::NativeBitmap> picture_;
};

}  // namespace halvane
