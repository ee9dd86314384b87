#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/web/WebView.h"

#include <functional>
#include <memory>

namespace halvane::runtime {

// A toolkit's web views that render pages in a window of their own (WebKitGTK on the desktop). The
// binary hands them to its WebViewFactory, so the core library and the tests link no toolkit.
class NativeWebViews {
public:
    // Where the app window's top-left corner is on the screen, for placing a view over it.
    using WindowOrigin = std::function<Point()>;

    virtual ~NativeWebViews() = default;
    // Whether the toolkit can run here (a display is reachable).
    virtual bool isAvailable() = 0;
    virtual std::shared_ptr<WebView> create(const WindowOrigin& windowOrigin) = 0;
    // Runs the toolkit's pending work without blocking; true while an open view needs it every
    // frame (the toolkit's events do not wake the app loop).
    virtual bool iterate() = 0;
};

}  // namespace halvane::runtime
