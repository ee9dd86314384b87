/*
 * Loads pages over HTTP, one transfer at a time. load and submitForm both enter navigate, which
 * replaces the running transfer; its callback hands the answer to onResponse, which either
 * re-enters navigate with a redirect's target and a raised count or stores the page and dispatches
 * the notices. Listeners run in the middle of these steps, so disposed_ is tested again wherever
 * work follows a dispatch.
 */
#include "runtime/web/HeadlessWebView.h"

#include "runtime/core/Log.h"
#include "runtime/net/UrlEncoding.h"

namespace halvane::runtime {

HeadlessWebView::HeadlessWebView(HttpClient& client, std::shared_ptr<HttpCookieJar> cookies)
    : client_(client.weakHandle()), cookies_(cookies ? std::move(cookies) : std::make_shared<HttpCookieJar>()) {}

HeadlessWebView::~HeadlessWebView() = default;

void HeadlessWebView::load(const std::string& url) {
    if (disposed_) return;
    location_ = url;
    navigate(HttpRequest::get(url), false, 0);
}

void HeadlessWebView::stop() { transfer_.cancel(); }

bool HeadlessWebView::submitForm(std::size_t formIndex, const HttpFields& fields, std::string_view buttonName) {
    if (disposed_) return false;
    // The forms are parsed from content_ on each call, so with two forms index 2 is refused. A
    // true result says only that navigate was called: a listener may still have refused the
    // submission.
    auto pageForms = forms();
    if (formIndex >= pageForms.size()) return false;
    navigate(pageForms[formIndex].submission(location_, fields, buttonName), true, 0);
    return true;
}

void HeadlessWebView::navigate(HttpRequest request, bool announce, int redirects) {
    // Comes before the announcement, so even a refused navigation ends the running transfer.
    stop();
    if (announce) {
        auto keepAlive = shared_from_this();  // a listener may drop its last reference
        LocationChangeEvent changing(LOCATION_CHANGING, request.url);
        dispatchEvent(changing);
        if (changing.isDefaultPrevented() || disposed_) return;
    }
    log::debug("Web view requesting " + redactUrl(request.url));
    // Redirect answers must reach onResponse, or their targets could not be announced.
    request.followRedirects = false;
    request.cookies = cookies_;
    // A weak reference, so a pending answer does not keep the view alive; if the view is gone, the
    // answer is dropped.
    std::weak_ptr<HeadlessWebView> self = weak_from_this();
    transfer_ = HttpClient::start(client_, request, [self, request, redirects](HttpResponse& response) {
        if (auto view = self.lock()) view->onResponse(response, request, redirects);
    });
}

void HeadlessWebView::onResponse(HttpResponse& response, const HttpRequest& request, int redirects) {
    transfer_.release();
    if (disposed_) return;
    if (!response.error.empty()) {
        fail(response.error + ". URL: " + redactUrl(request.url));
        return;
    }
    std::string target = response.header("location");
    if (response.status >= 300 && response.status < 400 && !target.empty()) {
        // The first answer arrives with 0, so 20 redirects are followed and a 21st fails.
        if (redirects >= MAX_REDIRECTS) {
            fail("Too many redirects. URL: " + redactUrl(request.url));
            return;
        }
        std::string next = resolveUrl(request.url, target);
        if (next.empty()) {
            fail("Bad redirect address. URL: " + redactUrl(request.url));
            return;
        }
        // 307 and 308 repeat the request as it was; the others turn a form post into a GET.
        HttpRequest follow = HttpRequest::get(next);
        if (response.status == 307 || response.status == 308) {
            follow = request;
            follow.url = next;
        }
        navigate(std::move(follow), true, redirects + 1);
        return;
    }
    auto keepAlive = shared_from_this();
    // Stored before the dispatch, so listeners already see the new page. An HTTP error such as 404
    // is stored and completes too.
    status_ = response.status;
    content_ = std::move(response.body);
    location_ = request.url;
    LocationChangeEvent changed(LOCATION_CHANGE, location_);
    dispatchEvent(changed);
    if (disposed_) return;
    Event complete(COMPLETE);
    dispatchEvent(complete);
}

void HeadlessWebView::fail(const std::string& message) {
    auto keepAlive = shared_from_this();
    ErrorEvent error(message);
    dispatchEvent(error);
}

}  // namespace halvane::runtime
