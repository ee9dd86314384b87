/*
 * Serves the browser side of the token flow: sign-in, consent, sign-out and a few fixed pages.
 * handle() picks the page by path. authorize() checks the client first, sends a visitor without a
 * session to login() with its own address in "next", and comes back there after the sign-in to ask
 * for consent and issue the token. The sessions_ map links the pages: login() adds an entry,
 * sessionUser() looks it up and logout() removes it, each under sessionsMutex_. The map lives in
 * memory only, so sign-ins end with the WebPages object, whereas consents are kept by the store.
 */
#include "photoservice/WebPages.h"

#include "photoservice/HttpUtil.h"

namespace halvane::photoservice {

namespace {
constexpr const char* kSessionCookie = "sessionid";

// A missing field and an empty one look the same to callers; where presence itself counts, as with
// "deny", findValue is used directly.
std::string value(const QueryPairs& pairs, std::string_view key) {
    auto* found = findValue(pairs, key);
    return found ? *found : std::string();
}

// Only addresses on this host may follow a sign-in, so the form cannot send a browser elsewhere.
bool isLocalPath(const std::string& next) {
    // Browsers read "//host" and "/\host" as addresses of another host, and a line break would end
    // the Location header early. "/oauth/authorize/?scope=x" passes; "/" alone is too short and is
    // refused, so login() uses its own page instead.
    return next.size() > 1 && next[0] == '/' && next[1] != '/' && next[1] != '\\' &&
           next.find_first_of("\r\n") == std::string::npos;
}

std::string htmlPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + htmlEscape(title) + "</title>"
           "<style>body{font-family:sans-serif;max-width:26em;margin:2em auto;padding:0 1em}"
           "input,button{font-size:1.1em;margin:.3em 0;padding:.4em;width:100%;box-sizing:border-box}"
           ".error{color:#b00}</style></head><body>" + body + "</body></html>\n";
}
}  // namespace

std::string hidden(const char* name, const std::string& text) {
    return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + htmlEscape(text) + "\">";
}

void sendPage(httplib::Response& response, int status, const std::string& title, const std::string& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(htmlPage(title, body), "text/html; charset=utf-8");
}

void WebPages::handle(const httplib::Request& request, httplib::Response& response) {
    const auto& path = request.path;
    if (path == "/oauth/authorize/" || path == "/oauth/authorize") return authorize(request, response);
    if (path == "/accounts/login/" || path == "/accounts/login") return login(request, response);
    if (path == "/accounts/logout/" || path == "/accounts/logout") return logout(request, response);
    // rfind with position 0 is a prefix test. The method is part of the condition, so a POST to
    // "/p/abc" falls through to the 404 page.
    if (path.rfind("/p/", 0) == 0 && request.method == "GET")
        return sendPage(response, 200, "Post", "<p>This post can be seen in the app.</p>");
    if (path == "/" && request.method == "GET")
        return sendPage(response, 200, "Photo service", "<h1>Photo service</h1><p>The API lives under /v1/.</p>");
    sendPage(response, 404, "Page not found", "<h1>Sorry, this page isn't available.</h1>");
}

std::string WebPages::checkClient(const Authorization& a) {
    // An empty result means the request may go on. The redirect address is compared as a whole
    // string, so even an added trailing slash is refused.
    auto registered = context_.store->clientRedirect(a.clientId);
    if (!registered) return "The client_id provided is invalid and does not match a valid application.";
    if (*registered != a.redirectUri) return "Redirect URI does not match registered redirect URI.";
    if (a.responseType != "token") return "Only response_type=token is supported.";
    return {};
}

void WebPages::redirectWithToken(httplib::Response& response, const Authorization& a, std::int64_t user) {
    response.set_header("Cache-Control", "no-store");
    // The token goes after "#", a part that browsers keep to themselves and do not send to the
    // redirect host; the client has to read it from the address.
    response.set_redirect(a.redirectUri + "#access_token=" + context_.issueToken(user, a.clientId), 302);
}

void WebPages::authorize(const httplib::Request& request, httplib::Response& response) {
    auto query = parseQuery(queryOf(request));
    bool isPost = request.method == "POST";
    // The consent form posts its fields in the body, while the first visit has them in the query.
    // Both end up in the same four values, so a post goes through the same client check as a first
    // visit.
    auto fields = isPost && isFormBody(request) ? parseQuery(request.body) : query;
    Authorization a{value(fields, "client_id"), value(fields, "redirect_uri"), value(fields, "response_type"),
                    value(fields, "scope")};
    // Answered with a page and not a redirect, because the redirect address has not passed the
    // check. The redirects to a.redirectUri further down rely on this coming first.
    if (auto problem = checkClient(a); !problem.empty())
        return sendPage(response, 400, "Error",
                        "<h1>Error</h1><p class=\"error\" id=\"error\">" + htmlEscape(problem) + "</p>");
    // Needs neither session nor stored consent: the token is issued for the demo user straight
    // away.
    if (context_.options.autoApprove) return redirectWithToken(response, a, context_.demoUserId);

    auto user = sessionUser(request);
    if (!user) {
        // Each value is encoded for this address, and the whole address once more as the value of
        // "next". An "&" inside the redirect address thus becomes %26 here and %2526 in the
        // Location header, and does not split either query. "approve" and "deny" are not carried
        // over, so a post without a session leads back to the question and not to a decision.
        std::string back = "/oauth/authorize/?client_id=" + percentEncode(a.clientId) +
                           "&redirect_uri=" + percentEncode(a.redirectUri) + "&response_type=" +
                           percentEncode(a.responseType) + "&scope=" + percentEncode(a.scope);
        response.set_redirect("/accounts/login/?next=" + percentEncode(back), 302);
        return;
    }
    // Tested before "approve", so a form with both fields counts as a refusal. Consent stored
    // earlier is not withdrawn.
    if (isPost && findValue(fields, "deny")) {
        char separator = a.redirectUri.find('?') == std::string::npos ? '?' : '&';
        response.set_redirect(a.redirectUri + separator +
                                  "error=access_denied&error_reason=user_denied"
                                  "&error_description=The+user+denied+your+request.",
                              302);
        return;
    }
    // The next line finds the consent just stored, so the same request ends with the token. Later
    // visits by this user for this client skip the form.
    if (isPost && findValue(fields, "approve")) context_.store->addConsent(*user, a.clientId);
    if (context_.store->hasConsent(*user, a.clientId)) return redirectWithToken(response, a, *user);

    auto account = context_.store->user(*user);
    std::string body = "<h1>Authorize access</h1><p>The application <b>" + htmlEscape(a.clientId) +
                       "</b> would like to access your account <b>" +
                       htmlEscape(account ? account->username : "") + "</b>: " + htmlEscape(a.scope) + ".</p>"
                       "<form method=\"post\" action=\"/oauth/authorize/\" id=\"consent\">" +
                       hidden("client_id", a.clientId) + hidden("redirect_uri", a.redirectUri) +
                       hidden("response_type", a.responseType) + hidden("scope", a.scope) +
                       "<button type=\"submit\" name=\"approve\" id=\"approve\" value=\"1\">Authorize</button>"
                       "<button type=\"submit\" name=\"deny\" id=\"deny\" value=\"1\">Deny</button></form>";
    sendPage(response, 200, "Authorize", body);
}

void WebPages::showLoginForm(httplib::Response& response, const std::string& next, const std::string& error,
                             int status) {
    std::string body = "<h1>Sign in</h1>";
    if (!error.empty()) body += "<p class=\"error\" id=\"error\">" + htmlEscape(error) + "</p>";
    // The "next" value rides along in a hidden field, so it survives a failed attempt and is still
    // there when the form is posted again.
    body += "<p id=\"demo\">Demo account: <b id=\"demo-username\">" + htmlEscape(context_.seedInfo.demoUserName) +
            "</b>, password <b id=\"demo-password\">" + htmlEscape(context_.options.demoPassword) + "</b></p>"
            "<form method=\"post\" action=\"/accounts/login/\" id=\"login\">" + hidden("next", next) +
            "<input type=\"text\" name=\"username\" id=\"username\" placeholder=\"Username\" autocomplete=\"username\">"
            "<input type=\"password\" name=\"password\" id=\"password\" placeholder=\"Password\" "
            "autocomplete=\"current-password\">"
            "<button type=\"submit\" name=\"login\" id=\"login-button\" value=\"1\">Log in</button></form>";
    sendPage(response, status, "Sign in", body);
}

void WebPages::login(const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST") {
        // A post of another content type gives no fields, so the user lookup gets an empty name.
        auto form = isFormBody(request) ? parseQuery(request.body) : QueryPairs{};
        auto next = value(form, "next");
        auto account = context_.store->userByName(value(form, "username"));
        // checkPassword is not told the user: one password serves for every account. An unknown
        // name and a wrong password give the same message.
        if (!account || !context_.checkPassword(value(form, "password")))
            return showLoginForm(response, next, "Sorry, your password was incorrect. Please double-check your password.",
                                 200);
        std::string session = randomHex(16);
        {
            std::lock_guard guard(sessionsMutex_);
            // The browser gets the session id itself, but the map is keyed by its hash, so
            // sessionUser() and logout() must hash the cookie before they look it up.
            sessions_[hashHex(session)] = account->id;
        }
        response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session +
                                              "; Path=/; HttpOnly; SameSite=Lax");
        // Without a usable "next" the browser lands on the login page again, which then shows
        // "Signed in" as the cookie is set.
        response.set_redirect(isLocalPath(next) ? next : "/accounts/login/", 302);
        return;
    }
    auto next = value(parseQuery(queryOf(request)), "next");
    bool signedIn = context_.options.autoApprove || sessionUser(request).has_value();
    if (signedIn && isLocalPath(next)) return response.set_redirect(next, 302);
    if (signedIn) {
        // The session is looked up a second time and may have been removed by a logout in between;
        // 0 then stands in for the missing user.
        auto user = context_.options.autoApprove ? context_.demoUserId : sessionUser(request).value_or(0);
        auto account = context_.store->user(user);
        return sendPage(response, 200, "Signed in",
                        "<p id=\"signed-in\">Signed in as " + htmlEscape(account ? account->username : "") +
                            ".</p><p><a href=\"/accounts/logout/\" id=\"logout\">Log out</a></p>");
    }
    showLoginForm(response, next, {}, 200);
}

void WebPages::logout(const httplib::Request& request, httplib::Response& response) {
    auto session = sessionCookie(request);
    if (!session.empty()) {
        std::lock_guard guard(sessionsMutex_);
        sessions_.erase(hashHex(session));
    }
    // The path has to match the one used at sign-in, or the browser would keep the old cookie
    // beside this one. Max-Age=0 makes it drop the cookie at once.
    response.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
    response.set_header("Cache-Control", "no-store");
    response.set_redirect("/accounts/login/", 302);
}

// Walks through the Cookie headers and their ";" parts and returns the first match. For "a=1;
// sessionid=xyz" the second part is " sessionid=xyz", which loses its leading space and gives
// "xyz". The "=" belongs to the comparison, so a cookie named "sessionid2" does not match.
std::string WebPages::sessionCookie(const httplib::Request& request) const {
    auto count = request.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        std::string header = request.get_header_value("Cookie", i);
        std::size_t at = 0;
        while (at < header.size()) {
            auto end = header.find(';', at);
            auto part = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
            auto start = part.find_first_not_of(' ');
            if (start != std::string::npos) part = part.substr(start);
            if (part.rfind(std::string(kSessionCookie) + "=", 0) == 0) return part.substr(std::string(kSessionCookie).size() + 1);
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return {};
}

std::optional<std::int64_t> WebPages::sessionUser(const httplib::Request& request) {
    auto session = sessionCookie(request);
    if (session.empty()) return std::nullopt;
    // The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard guard(sessionsMutex_);
    auto found = sessions_.find(hashHex(session));
    if (found == sessions_.end()) return std::nullopt;
    return found->second;
}

}  // namespace halvane::photoservice
