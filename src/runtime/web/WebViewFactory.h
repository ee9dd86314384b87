#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/web/NativeWebViews.h"
#include "runtime/web/WebView.h"

#include <functional>
#include <memory>

namespace halvane::runtime {

class HttpClient;
class HttpCookieJar;

// Makes the app's web views: the native ones (WebKit) when given, a display is there and the run
// is not headless, else the headless view. Headless views made by one factory share one cookie
// jar, as the pages of one browser do; WebKit views share WebKit's own session.
class WebViewFactory {
public:
    WebViewFactory(HttpClient& client, bool headless, std::unique_ptr<NativeWebViews> native = nullptr,
                   WebViewHost host = {});
    ~WebViewFactory();

    std::shared_ptr<WebView> create();
    bool usesWebKit() const { return native_ != nullptr; }
    // Runs the web views' pending work; the app loop calls it every frame. True while open views
    // need it to go on every frame (their toolkit's events do not wake the loop).
    bool iterate();
    // Whether a native view's window holds the keyboard focus.
    bool hasFocus() const { return native_ && native_->hasFocus(); }

private:
    HttpClient& client_;
    WebViewHost host_;
    std::shared_ptr<HttpCookieJar> cookies_;
    // Null unless the native views are in use.
    std::unique_ptr<NativeWebViews> native_;
};

}  // namespace halvane::runtime
