/*
 * Shows a WebKitGTK page in an undecorated GTK window that is moved along with the app's window.
 * GTK signals arrive in static handlers, which get their view back from the user-data pointer and
 * turn WebKit's notices into dispatched events. openViews lists the views whose window exists;
 * iterateMainContext runs the pending GTK work, repositions the attached views and rethrows an
 * exception that a handler kept in pendingError. This state is shared by the views without a lock,
 * so calls must stay on one thread.
 */
#ifdef HALVANE_HAVE_WEBKIT

#include "runtime/web/WebKitView.h"

#include "runtime/core/Log.h"
#include "runtime/net/UrlEncoding.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>


namespace halvane::runtime {
namespace {

// Stays false until isAvailable() has initialised GTK; iterateMainContext does nothing before
// that.
bool gtkReady = false;
// Not owning: the constructor adds a view and release() takes it out before its window is
// destroyed.
std::vector<WebKitView*> openViews;
// A listener's exception must not unwind through GTK's C frames: the signal handler keeps it
// here and iterateMainContext rethrows it once GTK has returned.
std::exception_ptr pendingError;

bool isIgnorable(const GError* error) {
    // Our own refusals and replaced loads end the old load this way; they are not load errors.
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

#ifdef GDK_WINDOWING_X11
// The X window that holds the keyboard focus now (None when unknown).
::Window focusedX11Window() {
    // Returns None on a display that is not X11. XGetInputFocus can also report PointerRoot, which
    // is no window, so callers must allow for both.
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return None;
    ::Window focus = None;
    int revertTo = 0;
    XGetInputFocus(GDK_DISPLAY_XDISPLAY(display), &focus, &revertTo);
    return focus;
}

::Window x11WindowOf(GtkWidget* window) {
    // A widget has no GdkWindow before it is realized, and the XID macro is valid only for an X11
    // one; both cases give None.
    GdkWindow* gdkWindow = window ? gtk_widget_get_window(window) : nullptr;
    return gdkWindow && GDK_IS_X11_WINDOW(gdkWindow) ? GDK_WINDOW_XID(gdkWindow) : None;
}
#endif

}  // namespace

bool WebKitView::isAvailable() {
    // The first call decides for the whole process: a display that becomes reachable later is not
    // noticed.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
        // Unlike gtk_init, this returns false instead of ending the process when the display
        // cannot be opened.
        gtkReady = gtk_init_check(nullptr, nullptr);
    });
    return gtkReady;
}

// Stops early when nothing is pending or when a handler has kept an exception, so no further GTK
// event is handled before that exception reaches the caller.
void WebKitView::iterateMainContext() {
    if (!gtkReady) return;
    // Bounded, so a busy page cannot hold the frame.
    for (int i = 0; i < 200 && !pendingError && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    // The app's window may have moved, or gone to another screen.
    for (WebKitView* view : std::vector<WebKitView*>(openViews))
        if (view->attached_) view->place();
    // The exchange empties pendingError before the throw; otherwise the loop above would stay
    // blocked and the same error would be thrown on every call.
    if (pendingError) std::rethrow_exception(std::exchange(pendingError, nullptr));
}

WebKitView::WebKitView(WebViewHost host) : host_(std::move(host)) {
    // Also initialises GTK when nobody has asked before, which has to happen before the first
    // widget is made.
    if (!isAvailable()) throw std::runtime_error("No display for the web view");
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, "Halvane sign-in");
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    // Positions name the page's own top-left pixel, whatever border a window manager adds.
    gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // The container takes over the new view's floating reference, so destroying the window later
    // destroys the view as well.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The handlers receive this as a raw pointer, so they must be disconnected before the object
    // goes; release() does that.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitView::onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&WebKitView::onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&WebKitView::onLoadFailed), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(&WebKitView::onMapped), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(&WebKitView::onFocusIn), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(&WebKitView::onFocusOut), this);
    // Creates the GdkWindow without showing it. Without this step there would be nothing to set
    // the transient hint on below.
    gtk_widget_realize(window_);
#ifdef GDK_WINDOWING_X11
    // Transient for the app's window: kept above it, and not a window of its own to the task bar.
    GdkWindow* gdkWindow = gtk_widget_get_window(window_);
    const unsigned long appWindow = host_.x11Window ? host_.x11Window() : 0;
    if (appWindow && gdkWindow && GDK_IS_X11_WINDOW(gdkWindow)) {
        // The wrapper for the app's window is a new reference and is dropped once the hint is set;
        // it is null when that window no longer exists.
        if (GdkWindow* app = gdk_x11_window_foreign_new_for_display(gtk_widget_get_display(window_), appWindow)) {
            gdk_window_set_transient_for(gdkWindow, app);
            g_object_unref(app);
        }
    }
#endif
    openViews.push_back(this);
    place();
}

bool WebKitView::hasOpenViews() { return !openViews.empty(); }

bool WebKitView::anyHasFocus() {
    return std::any_of(openViews.begin(), openViews.end(), [](const WebKitView* view) { return view->hasFocus(); });
}

bool WebKitView::hasFocus() const {
    // A hidden window counts as unfocused, whatever the display server still reports.
    if (!window_ || !gtk_widget_get_visible(window_)) return false;
#ifdef GDK_WINDOWING_X11
    const ::Window own = x11WindowOf(window_);
    // The X server is asked directly, because gtk_window_is_active only reflects focus events that
    // GTK has already handled.
    if (own != None) return focusedX11Window() == own;
#endif
    return gtk_window_is_active(GTK_WINDOW(window_));
}

std::optional<Rectangle> WebKitView::screenArea() const {
    if (!window_ || !gtk_widget_get_mapped(window_)) return std::nullopt;
    GdkWindow* window = gtk_widget_get_window(window_);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return Rectangle{double(x), double(y), double(gdk_window_get_width(window)), double(gdk_window_get_height(window))};
}

WebKitView::~WebKitView() { release(); }

// Tears the window down in a fixed order and does nothing on a second call, so the destructor can
// follow dispose(). The handlers are disconnected before loading stops and the window is
// destroyed, as both can raise signals that would otherwise reach this object.
void WebKitView::release() {
    if (!window_) return;
    // Taken out first, so anyHasFocus() no longer counts this view when hideWindow() calls the
    // host's returnFocus.
    std::erase(openViews, this);
    hideWindow();
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    webkit_web_view_stop_loading(view_);
    gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
}

void WebKitView::hideWindow() {
    if (!window_ || !gtk_widget_get_visible(window_)) return;
    // Has to be read before hiding, since hasFocus() is false for a hidden window.
    const bool hadFocus = hasFocus();
    gtk_widget_hide(window_);
    placed_ = false;
    if (hadFocus && host_.returnFocus) host_.returnFocus();
}

int WebKitView::onMapped(GtkWidget* window, void*, void*) {
    // A window manager focuses a new window itself; without one nothing does.
    gdk_window_focus(gtk_widget_get_window(window), GDK_CURRENT_TIME);
    // FALSE lets GTK's own handling of the event go on; the focus handlers return it for the same
    // reason.
    return FALSE;
}

int WebKitView::onFocusIn(GtkWidget*, void*, void* selfPointer) {
    auto* self = static_cast<WebKitView*>(selfPointer);
    if (self->host_.focusEntered) self->host_.focusEntered();
    return FALSE;
}

// Judges by where the focus is now, not by the event alone. When it moves from one view's window
// to another's, anyHasFocus() is true and the host is not told that the focus left.
int WebKitView::onFocusOut(GtkWidget* window, void*, void* selfPointer) {
    auto* self = static_cast<WebKitView*>(selfPointer);
    // A hidden page hands the focus back itself.
    if (!gtk_widget_get_visible(window)) return FALSE;
#ifdef GDK_WINDOWING_X11
    // To the app's own window, or to no window in particular, is no leaving.
    const ::Window focus = focusedX11Window();
    const unsigned long appWindow = self->host_.x11Window ? self->host_.x11Window() : 0;
    GdkDisplay* display = gtk_widget_get_display(window);
    const ::Window root = GDK_IS_X11_DISPLAY(display) ? DefaultRootWindow(GDK_DISPLAY_XDISPLAY(display)) : None;
    if (focus == None || focus == PointerRoot || focus == root || (appWindow && focus == appWindow) || anyHasFocus())
        return FALSE;
#endif
    if (self->host_.focusLeft) self->host_.focusLeft();
    return FALSE;
}

void WebKitView::dispose() {
    if (disposed_) return;
    // The base class calls stop() and detach(), which still need view_ and window_, so release()
    // must come after it.
    WebView::dispose();
    release();
}

void WebKitView::load(const std::string& url) {
    if (!view_) return;
    // Lets onDecidePolicy recognise the navigation that this call causes; it must be set before
    // WebKit is asked to load.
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
    // attach() shows the window only once this is set, and an attached view is shown below, so the
    // two calls may come in either order.
    viewportSet_ = true;
    place();
    if (attached_) show();
}

// Turns the viewport into whole screen pixels: origin x 100 and viewport x 10.5 give 111. A width
// of 0.3 rounds to 0 and is raised to 1, because GTK accepts only positive window sizes.
void WebKitView::place() {
    if (!window_) return;
    const Point origin = host_.origin ? host_.origin() : Point{};
    const int x = static_cast<int>(std::lround(origin.x + viewport_.x));
    const int y = static_cast<int>(std::lround(origin.y + viewport_.y));
    const int width = std::max(1, static_cast<int>(std::lround(viewport_.width)));
    const int height = std::max(1, static_cast<int>(std::lround(viewport_.height)));
    // Runs for attached views on every iterateMainContext call, so an unchanged place sends
    // nothing to the display server.
    if (placed_ && x == placedX_ && y == placedY_ && width == placedWidth_ && height == placedHeight_) return;
    placed_ = true;
    placedX_ = x, placedY_ = y, placedWidth_ = width, placedHeight_ = height;
    // The request acts as a minimum size. Left at an earlier, larger value it would keep the
    // window from shrinking.
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    gtk_window_move(GTK_WINDOW(window_), x, y);
}

void WebKitView::attach() {
    WebView::attach();
    // Until it is told its place, the page loads unseen.
    if (viewportSet_) show();
}

void WebKitView::show() {
    if (!window_ || gtk_widget_get_visible(window_)) return;
    // Makes place() send position and size again even if the numbers are unchanged, and before the
    // window is mapped.
    placed_ = false;
    place();
    gtk_widget_show_all(window_);
    // Without a window manager the window stacks where it is mapped: above the app's.
    if (GdkWindow* window = gtk_widget_get_window(window_)) gdk_window_raise(window);
}

void WebKitView::detach() {
    WebView::detach();
    hideWindow();
}

void WebKitView::runJavaScript(const std::string& code) {
    if (!view_) return;
    // No callback is given, so neither the script's result nor an error in it is reported.
    webkit_web_view_evaluate_javascript(view_, code.c_str(), static_cast<gssize>(code.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// TRUE means the decision has been made here; FALSE leaves it to WebKit's default handling, which
// lets the navigation go on.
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
    // Cleared by the first navigation of any kind. If load() opens a page that redirects, the page
    // itself passes unannounced, while the redirect finds the flag clear and is announced.
    self->ownLoadPending_ = false;
    if (ownLoad) return FALSE;
    // A listener may drop the last reference to the view, yet disposed_ is read after the
    // dispatch.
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
            // Taken at commit, when redirects are behind it, so this may differ from the address
            // given to load().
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
    // WebKit reports WEBKIT_LOAD_FINISHED after a failure too, and this flag keeps onLoadChanged
    // from dispatching COMPLETE then. It is set for ignorable errors as well, which therefore
    // bring neither event.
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
