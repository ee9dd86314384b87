#pragma once

#ifdef HALVANE_HAVE_WEBKIT

#include "runtime/web/NativeWebViews.h"
#include "runtime/web/WebView.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace halvane::runtime {

// The web view of desktop runs: WebKitGTK in a borderless GTK window kept above the app's window
// at the viewport. Navigations are announced from WebKit's policy decision, so a refused location
// is never loaded. GTK runs on the event thread: the app loop calls iterateMainContext() every
// frame, and the notices are dispatched from there. Create with std::make_shared.
class WebKitView : public WebView, public std::enable_shared_from_this<WebKitView> {
public:
    // Where the app window's top-left corner is on the screen, for placing the view over it.
    using WindowOrigin = std::function<Point()>;

    // Whether GTK can run here (a display is reachable); initialises GTK on the first call.
    static bool isAvailable();
    // Runs GTK's pending work (events, WebKit's notices) without blocking.
    static void iterateMainContext();
    // Whether a view's window is open: GTK then needs iterating every frame.
    static bool hasOpenViews();

    explicit WebKitView(WindowOrigin windowOrigin = {});
    ~WebKitView() override;

    void load(const std::string& url) override;
    void stop() override;
    void setViewport(const Rectangle& viewport) override;
    void attach() override;
    void detach() override;
    void dispose() override;
    void runJavaScript(const std::string& code) override;
    bool rendersPages() const override { return true; }

private:
    static int onDecidePolicy(::WebKitWebView* view, void* decision, int type, void* self);
    static void onLoadChanged(::WebKitWebView* view, int event, void* self);
    static int onLoadFailed(::WebKitWebView* view, int event, char* uri, void* error, void* self);

    void place();
    void release();

    WindowOrigin windowOrigin_;
    GtkWidget* window_ = nullptr;
    ::WebKitWebView* view_ = nullptr;
    bool ownLoadPending_ = false;  // load()'s own navigation is not announced
    bool loadFailed_ = false;
};

// The WebKit views as the binary hands them to its web-view factory.
class WebKitViews final : public NativeWebViews {
public:
    bool isAvailable() override { return WebKitView::isAvailable(); }
    std::shared_ptr<WebView> create(const WindowOrigin& windowOrigin) override {
        return std::make_shared<WebKitView>(windowOrigin);
    }
    bool iterate() override {
        WebKitView::iterateMainContext();
        return WebKitView::hasOpenViews();
    }
};

}  // namespace halvane::runtime

#endif
