#pragma once

#ifdef HALVANE_HAVE_WEBKIT

#include "runtime/web/NativeWebViews.h"
#include "runtime/web/WebView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace halvane::runtime {

// The web view of desktop runs: WebKitGTK in a borderless GTK window over the app's window at the
// viewport, transient for it (so above it, and out of the task bar and pager), following it as it
// moves. It shows once told its viewport; a shown page takes the keyboard focus, also where no
// window manager hands it over, and gives it back to the app's window when hidden. Navigations are
// announced from WebKit's policy decision, so a refused location is never loaded. GTK runs on the
// event thread: the app loop calls iterateMainContext() every frame, and the notices are dispatched
// from there. Create with std::make_shared.
class WebKitView : public WebView, public std::enable_shared_from_this<WebKitView> {
public:
    // Whether GTK can run here (a display is reachable); initialises GTK on the first call.
    static bool isAvailable();
    // Runs GTK's pending work (events, WebKit's notices) without blocking, and keeps the shown
    // views over the app's window.
    static void iterateMainContext();
    // Whether a view's window is open: GTK then needs iterating every frame.
    static bool hasOpenViews();
    // Whether the keyboard focus is in a view's window.
    static bool anyHasFocus();

    explicit WebKitView(WebViewHost host = {});
    ~WebKitView() override;

    void load(const std::string& url) override;
    void stop() override;
    void setViewport(const Rectangle& viewport) override;
    void attach() override;
    void detach() override;
    void dispose() override;
    void runJavaScript(const std::string& code) override;
    bool rendersPages() const override { return true; }
    // Where the page's window lies on the screen, as the display server has it; empty while unseen.
    std::optional<Rectangle> screenArea() const;
    bool hasFocus() const;

private:
    static int onDecidePolicy(::WebKitWebView* view, void* decision, int type, void* self);
    static void onLoadChanged(::WebKitWebView* view, int event, void* self);
    static int onLoadFailed(::WebKitWebView* view, int event, char* uri, void* error, void* self);
    static int onMapped(GtkWidget* window, void* event, void* self);
    static int onFocusIn(GtkWidget* window, void* event, void* self);
    static int onFocusOut(GtkWidget* window, void* event, void* self);

    void place();
    void show();
    void hideWindow();
    void release();

    WebViewHost host_;
    GtkWidget* window_ = nullptr;
    // Where the window was last put, in screen pixels.
    int placedX_ = 0, placedY_ = 0, placedWidth_ = 0, placedHeight_ = 0;
    bool placed_ = false;
    bool viewportSet_ = false;
    ::WebKitWebView* view_ = nullptr;
    bool ownLoadPending_ = false;  // load()'s own navigation is not announced
    bool loadFailed_ = false;
};

// The WebKit views as the binary hands them to its web-view factory.
class WebKitViews final : public NativeWebViews {
public:
    bool isAvailable() override { return WebKitView::isAvailable(); }
    std::shared_ptr<WebView> create(const WebViewHost& host) override { return std::make_shared<WebKitView>(host); }
    bool hasFocus() override { return WebKitView::anyHasFocus(); }
    bool iterate() override {
        WebKitView::iterateMainContext();
        return WebKitView::hasOpenViews();
    }
};

}  // namespace halvane::runtime

#endif
