#pragma once

#include "runtime/net/HtmlForm.h"
#include "runtime/net/HttpClient.h"
#include "runtime/web/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace halvane::runtime {

// A web view without rendering: it requests pages with the HTTP client, keeps their cookies, and
// follows redirects itself so that each new location is announced ("locationChanging") and can be
// refused before it is requested. It runs no scripts and submits nothing by itself; submitForm
// lets headless runs and tests fill in a page's form. Create with std::make_shared.
class HeadlessWebView : public WebView, public std::enable_shared_from_this<HeadlessWebView> {
public:
    static constexpr int MAX_REDIRECTS = 20;

    // Views given the same jar share a browsing session (as the windows of one browser do).
    explicit HeadlessWebView(HttpClient& client, std::shared_ptr<HttpCookieJar> cookies = nullptr);
    ~HeadlessWebView() override;

    void load(const std::string& url) override;
    void stop() override;
    bool rendersPages() const override { return false; }

    bool isLoading() const { return transfer_.active(); }
    // The page last loaded: its HTTP status and markup.
    int status() const { return status_; }
    const std::string& content() const { return content_; }
    std::vector<HtmlForm> forms() const { return HtmlForm::parse(content_); }

    // Submits form `formIndex` of the current page with `fields` replacing or adding values and
    // the named submit button; announced like a click would be. False when there is no such form.
    bool submitForm(std::size_t formIndex, const HttpFields& fields = {}, std::string_view buttonName = {});

    const std::shared_ptr<HttpCookieJar>& cookies() const { return cookies_; }

private:
    // `announce`: dispatch "locationChanging" first and drop the navigation when it is refused.
    void navigate(HttpRequest request, bool announce, int redirects);
    void onResponse(HttpResponse& response, const HttpRequest& request, int redirects);
    void fail(const std::string& message);

    std::weak_ptr<HttpTransfer::Owner> client_;
    std::shared_ptr<HttpCookieJar> cookies_;
    HttpTransfer transfer_;
    int status_ = 0;
    std::string content_;
};

}  // namespace halvane::runtime
