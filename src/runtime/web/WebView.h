#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/web/WebViewEvents.h"

#include <string>

namespace halvane::runtime {

// An embedded browser for the service's sign-in and sign-out pages. Notices, all on the event
// thread: "locationChanging" (LocationChangeEvent, cancellable with preventDefault) before every
// navigation the page or a redirect starts (not for load() itself), "locationChange" when a page's
// address is committed, "complete" when a page has loaded, "error" (ErrorEvent) when it could not.
class WebView : public EventDispatcher {
public:
    static constexpr std::string_view LOCATION_CHANGING = LocationChangeEvent::LOCATION_CHANGING;
    static constexpr std::string_view LOCATION_CHANGE = LocationChangeEvent::LOCATION_CHANGE;
    static constexpr std::string_view COMPLETE = Event::COMPLETE;
    static constexpr std::string_view ERROR = ErrorEvent::ERROR;

    ~WebView() override = default;

    // Starts loading `url`, replacing any load in progress.
    virtual void load(const std::string& url) = 0;
    virtual void stop() = 0;
    // The address of the page shown (or being loaded after load()).
    const std::string& location() const { return location_; }

    // Stage coordinates of the area the page covers.
    virtual void setViewport(const Rectangle& viewport) { viewport_ = viewport; }
    const Rectangle& viewport() const { return viewport_; }

    // Shows the view over the app (attach) or hides it (detach); loading goes on either way.
    virtual void attach() { attached_ = true; }
    virtual void detach() { attached_ = false; }
    bool isAttached() const { return attached_; }

    // Stops, hides and releases the view and its listeners; it does nothing afterwards.
    virtual void dispose();
    bool isDisposed() const { return disposed_; }

    // Runs script in the page (no-op where pages are not run).
    virtual void runJavaScript(const std::string& code) { (void)code; }
    // Whether pages are rendered and shown (false for the headless view).
    virtual bool rendersPages() const = 0;

protected:
    std::string location_;
    Rectangle viewport_;
    bool attached_ = false;
    bool disposed_ = false;
};

}  // namespace halvane::runtime
