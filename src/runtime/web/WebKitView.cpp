#ifdef HALVANE_HAVE_WEBKIT

#include "runtime/web/WebKitView.h"

#include "runtime/core/Log.h"
#include "runtime/net/UrlEncoding.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>


namespace halvane::runtime {
namespace {

bool gtkReady = false;
int openViews = 0;
// A listener's exception must not unwind through GTK's C frames: the signal handler keeps it
// here and iterateMainContext rethrows it once GTK has returned.
std::exception_ptr pendingError;

bool isIgnorable(const GError* error) {
    // Our own refusals and replaced loads end the old load this way; they are not load errors.
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

}  // namespace

bool WebKitView::isAvailable() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
        gtkReady = gtk_init_check(nullptr, nullptr);
    });
    return gtkReady;
}

void WebKitView::iterateMainContext() {
    if (!gtkReady) return;
    // Bounded, so a busy page cannot hold the frame.
    for (int i = 0; i < 200 && !pendingError && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    if (pendingError) std::rethrow_exception(std::exchange(pendingError, nullptr));
}

WebKitView::WebKitView(WindowOrigin windowOrigin) : windowOrigin_(std::move(windowOrigin)) {
    if (!isAvailable()) throw std::runtime_error("No display for the web view");
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitView::onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&WebKitView::onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&WebKitView::onLoadFailed), this);
    viewport_ = {0, 0, 540, 900};
    ++openViews;
    place();
}

bool WebKitView::hasOpenViews() { return openViews > 0; }

WebKitView::~WebKitView() { release(); }

void WebKitView::release() {
    if (!window_) return;
    --openViews;
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_stop_loading(view_);
    gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
}

void WebKitView::dispose() {
    if (disposed_) return;
    WebView::dispose();
    release();
}

void WebKitView::load(const std::string& url) {
    if (!view_) return;
    ownLoadPending_ = true;
    location_ = url;
    loadFailed_ = false;
    webkit_web_view_load_uri(view_, url.c_str());
}

void WebKitView::stop() {
    if (view_) webkit_web_view_stop_loading(view_);
}

void WebKitView::setViewport(const Rectangle& viewport) {
    WebView::setViewport(viewport);
    place();
}

void WebKitView::place() {
    if (!window_) return;
    Point origin = windowOrigin_ ? windowOrigin_() : Point{};
    int width = std::max(1, static_cast<int>(viewport_.width));
    int height = std::max(1, static_cast<int>(viewport_.height));
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(origin.x + viewport_.x), static_cast<int>(origin.y + viewport_.y));
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
}

void WebKitView::attach() {
    WebView::attach();
    if (!window_) return;
    place();
    gtk_widget_show_all(window_);
}

void WebKitView::detach() {
    WebView::detach();
    if (window_) gtk_widget_hide(window_);
}

void WebKitView::runJavaScript(const std::string& code) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, code.c_str(), static_cast<gssize>(code.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

int WebKitView::onDecidePolicy(::WebKitWebView*, void* decisionPointer, int type, void* selfPointer) {
    auto* self = static_cast<WebKitView*>(selfPointer);
    auto* decision = static_cast<WebKitPolicyDecision*>(decisionPointer);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);  // one view, no pop-ups
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (!action) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string location = uri ? uri : "";
    // WebKit may normalise the address given to load(), so the first navigation after it is taken
    // as that load whatever its spelling.
    bool ownLoad = self->ownLoadPending_ && !webkit_navigation_action_is_redirect(action);
    self->ownLoadPending_ = false;
    if (ownLoad) return FALSE;
    auto keepAlive = self->weak_from_this().lock();
    LocationChangeEvent changing(LOCATION_CHANGING, location);
    try {
        self->dispatchEvent(changing);
    } catch (...) {
        // A listener that failed has not approved the location.
        pendingError = std::current_exception();
        changing.preventDefault();
    }
    if (changing.isDefaultPrevented() || self->disposed_) {
        log::debug("Web view refused " + redactUrl(location));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

void WebKitView::onLoadChanged(::WebKitWebView* view, int event, void* selfPointer) {
    auto* self = static_cast<WebKitView*>(selfPointer);
    auto keepAlive = self->weak_from_this().lock();
    try {
        if (event == WEBKIT_LOAD_STARTED) {
            self->loadFailed_ = false;
        } else if (event == WEBKIT_LOAD_COMMITTED) {
            const char* uri = webkit_web_view_get_uri(view);
            self->location_ = uri ? uri : "";
            LocationChangeEvent changed(LOCATION_CHANGE, self->location_);
            self->dispatchEvent(changed);
        } else if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_ && !self->disposed_) {
            Event complete(COMPLETE);
            self->dispatchEvent(complete);
        }
    } catch (...) {
        pendingError = std::current_exception();
    }
}

int WebKitView::onLoadFailed(::WebKitWebView*, int, char* uri, void* errorPointer, void* selfPointer) {
    auto* self = static_cast<WebKitView*>(selfPointer);
    auto* error = static_cast<GError*>(errorPointer);
    self->loadFailed_ = true;
    if (isIgnorable(error)) return TRUE;
    auto keepAlive = self->weak_from_this().lock();
    try {
        ErrorEvent failure(std::string(error->message) + ". URL: " + redactUrl(uri ? uri : ""), error->code);
        self->dispatchEvent(failure);
    } catch (...) {
        pendingError = std::current_exception();
    }
    return TRUE;  // no WebKit error page
}

}  // namespace halvane::runtime

#endif
