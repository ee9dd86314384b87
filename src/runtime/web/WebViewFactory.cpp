#include "runtime/web/WebViewFactory.h"

#include "runtime/core/Log.h"
#include "runtime/net/HttpClient.h"
#include "runtime/web/HeadlessWebView.h"
#include "runtime/web/WebKitView.h"

namespace halvane::runtime {

WebViewFactory::WebViewFactory(HttpClient& client, bool headless, WindowOrigin windowOrigin)
    : client_(client), windowOrigin_(std::move(windowOrigin)), cookies_(std::make_shared<HttpCookieJar>()) {
#ifdef HALVANE_HAVE_WEBKIT
    useWebKit_ = !headless && WebKitView::isAvailable();
    if (!headless && !useWebKit_) log::warning("No display for WebKit; pages are followed without being shown");
#else
    (void)headless;
#endif
}

WebViewFactory::~WebViewFactory() = default;

std::shared_ptr<WebView> WebViewFactory::create() {
#ifdef HALVANE_HAVE_WEBKIT
    if (useWebKit_) return std::make_shared<WebKitView>(windowOrigin_);
#endif
    return std::make_shared<HeadlessWebView>(client_, cookies_);
}

bool WebViewFactory::iterate() {
#ifdef HALVANE_HAVE_WEBKIT
    if (useWebKit_) {
        WebKitView::iterateMainContext();
        return WebKitView::hasOpenViews();
    }
#endif
    return false;
}

}  // namespace halvane::runtime
