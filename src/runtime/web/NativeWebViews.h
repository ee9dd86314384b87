#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/web/WebView.h"

#include <functional>
#include <memory>

namespace halvane::runtime {

// A toolkit's web views that render pages in a window of their own (WebKitGTK on the desktop). The
// binary hands them to its WebViewFactory, so the core library and the tests link no toolkit.
// The app's window as a native view sees it. Unset functions: a window at the screen's origin that
// nothing else is known of.
struct WebViewHost {
    // The top-left corner of the app's drawing area on the screen; a stage pixel is a screen pixel.
    std::function<Point()> origin;
    // The app window's X11 id (0: none): a view's window is kept transient for it, above it.
    std::function<unsigned long()> x11Window;
    // A shown view that held the keyboard focus was hidden: the app's window takes it back.
    std::function<void()> returnFocus;
    // The keyboard focus came into a view's window from outside the app, or left it for a window
    // that is not the app's: the app comes to the foreground or goes to the background.
    std::function<void()> focusEntered;
    std::function<void()> focusLeft;
};

class NativeWebViews {
public:
    virtual ~NativeWebViews() = default;
    // Whether the toolkit can run here (a display is reachable).
    virtual bool isAvailable() = 0;
    virtual std::shared_ptr<WebView> create(const WebViewHost& host) = 0;
    // Whether the keyboard focus is in one of the views' windows: the app has not lost it then.
    virtual bool hasFocus() = 0;
    // Runs the toolkit's pending work without blocking; true while an open view needs it every
    // frame (the toolkit's events do not wake the app loop).
    virtual bool iterate() = 0;
};

}  // namespace halvane::runtime
