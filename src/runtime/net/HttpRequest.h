#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvane::runtime {

class HttpCookieJar;

using HttpFields = std::vector<std::pair<std::string, std::string>>;

// One request of the HTTP loader. A POST sends `form` as application/x-www-form-urlencoded; other
// methods send no body (put their parameters in the URL's query).
struct HttpRequest {
    std::string method = "GET";  // "GET", "POST" or "DELETE"
    std::string url;
    HttpFields form;
    HttpFields headers;
    // Off for a browser that reports (and may refuse) each location before it is requested.
    bool followRedirects = true;
    // Cookies shared by the requests of one browsing session; none when null.
    std::shared_ptr<HttpCookieJar> cookies;
    // The longest the whole transfer may take, however steadily bytes arrive; zero for the client's.
    std::chrono::milliseconds deadline{0};
    // The body is decoded as JSON too, off the event thread, into the answer's `json`.
    bool decodeJson = false;

    static HttpRequest get(std::string url) { return make("GET", std::move(url)); }
    static HttpRequest post(std::string url, HttpFields form) {
        HttpRequest request = make("POST", std::move(url));
        request.form = std::move(form);
        return request;
    }
    static HttpRequest del(std::string url) { return make("DELETE", std::move(url)); }

private:
    static HttpRequest make(std::string method, std::string url) {
        HttpRequest request;
        request.method = std::move(method);
        request.url = std::move(url);
        return request;
    }
};

// What came back. `status` is 0 when no HTTP answer arrived (then `error` says why).
struct HttpResponse {
    int status = 0;
    std::string body;
    // The address that answered, after any redirects that were followed.
    std::string url;
    // Header fields of the final answer, names in lower case, in the order received.
    HttpFields headers;
    // Empty when the transfer completed; otherwise why it failed (refused, timed out, too large...).
    std::string error;
    // The body decoded as JSON (discarded when it is none, or nests too deeply), when the request
    // asked for it and a body arrived; null otherwise.
    std::shared_ptr<nlohmann::json> json;

    bool failed() const { return !error.empty() || status >= 400 || status == 0; }
    // First header field of that name (case-insensitive), empty when absent.
    std::string header(std::string_view name) const;
};

}  // namespace halvane::runtime
