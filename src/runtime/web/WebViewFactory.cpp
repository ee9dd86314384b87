/*
 * Settles in the constructor whether views are native or headless; create and iterate then go by
 * native_ alone.
 */
#include "runtime/web/WebViewFactory.h"

#include "runtime/core/Log.h"
#include "runtime/net/HttpClient.h"
#include "runtime/web/HeadlessWebView.h"

namespace halvane::runtime {

WebViewFactory::WebViewFactory(HttpClient& client, bool headless, std::unique_ptr<NativeWebViews> native,
                               WebViewHost host)
    : client_(client), host_(std::move(host)), cookies_(std::make_shared<HttpCookieJar>()) {
    // Returning before isAvailable() also keeps GTK from being initialised in a headless run.
    if (headless) return;
    if (native && native->isAvailable()) {
        // Otherwise native_ stays null and the passed object is destroyed with the parameter.
        native_ = std::move(native);
    } else {
        log::warning("No display for WebKit; pages are followed without being shown");
    }
}

WebViewFactory::~WebViewFactory() = default;

std::shared_ptr<WebView> WebViewFactory::create() {
    if (native_) return native_->create(host_);
    return std::make_shared<HeadlessWebView>(client_, cookies_);
}

bool WebViewFactory::iterate() { return native_ && native_->iterate(); }

}  // namespace halvane::runtime
