// The authorisation code flow with PKCE, as the Mastodon-compatible servers run it.
#include "photoservice/HttpUtil.h"
#include "photoservice/WebPages.h"
#include "photoservice/mastodon/ApiCall.h"
#include "photoservice/mastodon/MastodonApi.h"
#include "runtime/net/BoundedJson.h"

#include <sodium.h>

namespace halvane::photoservice::mastodon {

using nlohmann::json;

namespace {
// In seconds, so a code can be exchanged for ten minutes after it was issued.
constexpr std::int64_t kCodeLifetime = 600;
// One year in seconds, used when the options set no positive lifetime.
constexpr std::int64_t kPixelfedTokenLifetime = 365 * 86400;

// Shown as a page instead of a redirect, because authorize() uses it while the client or its
// redirect address is not yet accepted. The message is escaped here, so callers pass plain text.
void sendError(httplib::Response& response, const std::string& message) {
    sendPage(response, 400, "Error", "<h1>An error has occurred</h1><p class=\"error\" id=\"error\">" + htmlEscape(message) + "</p>");
}

// An absent key and an empty value look the same to the caller; use findValue() where presence
// matters, as for the approve and deny buttons.
std::string value(const QueryPairs& pairs, std::string_view key) {
    auto* found = findValue(pairs, key);
    return found ? *found : std::string();
}

bool isLocalPath(const std::string& next) {
    return next.size() > 1 && next[0] == '/' && next[1] != '/' && next[1] != '\\' &&
           next.find_first_of("\r\n") == std::string::npos;
}

// 32 random bytes become 43 URL-safe characters without padding; the buffer size includes the
// closing zero, so the text can be returned as a C string.
std::string randomKey() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

// The S256 transformation of PKCE: the SHA-256 digest in unpadded base64url. The encoding must
// match the client's character for character, since token() compares the texts.
std::string s256(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    char text[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

// The size test must come first, since the comparison reads a.size() bytes from both strings.
// sodium_memcmp takes the same time wherever the bytes differ.
bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Reads a form body, or the top-level string members of a JSON object. Other JSON types are left
// out, and another content type gives no fields, so callers see these as absent values.
QueryPairs bodyFields(const httplib::Request& request) {
    if (isFormBody(request)) return parseQuery(request.body);
    QueryPairs fields;
    if (request.get_header_value("Content-Type").find("application/json") == 0) {
        auto body = runtime::parseBoundedJson(request.body);
        if (body.is_object())
            for (const auto& [key, item] : body.items())
                if (item.is_string()) fields.emplace_back(key, item.get<std::string>());
    }
    return fields;
}

// Each requested scope must be one the app registered, or part of one ("write:favourites" of "write").
bool scopesAllowed(const std::string& requested, const std::string& registered) {
    std::set<std::string> allowed;
    // Splits on spaces. The bound is inclusive and a missing space counts as the end: "read write"
    // gives 0 to 4, then 5 to 10, and the next start of 11 stops the loop. Doubled spaces give
    // empty words, which are skipped.
    for (std::size_t at = 0; at <= registered.size();) {
        auto end = std::min(registered.find(' ', at), registered.size());
        if (end > at) allowed.insert(registered.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t at = 0; at <= requested.size();) {
        auto end = std::min(requested.find(' ', at), requested.size());
        auto scope = requested.substr(at, end - at);
        at = end + 1;
        if (scope.empty()) continue;
        // Without a colon the second lookup repeats the whole scope. The rule runs one way:
        // "write" covers "write:favourites", but an app registered for "write:favourites" alone is
        // refused "write".
        if (!allowed.contains(scope) && !allowed.contains(scope.substr(0, scope.find(':')))) return false;
    }
    return true;
}
}  // namespace

void MastodonApi::oauth(const httplib::Request& request, httplib::Response& response) {
    const auto& path = request.path;
    if (path == "/oauth/authorize") return authorize(request, response);
    if (path == "/oauth/token" && request.method == "POST") return token(request, response);
    // Pixelfed has no such route here and falls to the JSON 404 below, as does a GET of
    // /oauth/token.
    if (path == "/oauth/revoke" && request.method == "POST" && !pixelfed_) return revoke(request, response);
    if (path == (pixelfed_ ? "/login" : "/auth/sign_in")) return signIn(request, response);
    if (path.rfind("/oauth/", 0) == 0) return sendJson(response, 404, {{"error", "Not found"}});
    sendPage(response, 404, "Not found", "<h1>The page you are looking for isn't here.</h1>");
}

// Reads the newline-joined list that registerApp() stored. An unknown client gives an empty list,
// which authorize() takes as the sign that the client does not exist.
std::vector<std::string> MastodonApi::redirectUris(const std::string& clientId) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare("SELECT redirect_uris FROM m_apps WHERE client_id = ?");
    s.bind(1, clientId);
    std::vector<std::string> uris;
    if (!s.step()) return uris;
    auto text = s.text(0);
    for (std::size_t at = 0; at <= text.size();) {
        auto end = std::min(text.find('\n', at), text.size());
        if (end > at) uris.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return uris;
}

// The table holds only a hash of the secret, so the presented one is hashed before the comparison.
// The row must be fetched first: text(0) has a value only after step() found one.
bool MastodonApi::checkApp(const std::string& clientId, const std::string& secret) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare("SELECT secret_hash FROM m_apps WHERE client_id = ?");
    s.bind(1, clientId);
    return s.step() && !secret.empty() && sameSecret(s.text(0), hashHex(secret));
}

// The cookie carries the raw session key while sessions_ is keyed by its hash, as signIn() stores
// it. No cookie and an unknown session both give nullopt, which sends the visitor to sign in.
std::optional<std::int64_t> MastodonApi::sessionUser(const httplib::Request& request) {
    auto cookies = request.get_header_value("Cookie");
    const std::string name = "_halvane_session=";
    auto at = cookies.find(name);
    if (at == std::string::npos) return std::nullopt;
    auto end = cookies.find(';', at);
    // In "a=1; _halvane_session=XY; b=2" the name starts at 5 and is 17 long, and the semicolon is
    // at 24, which leaves 24 - 5 - 17 = 2 characters.
    auto session = cookies.substr(at + name.size(), end == std::string::npos ? std::string::npos : end - at - name.size());
    std::lock_guard guard(mutex_);
    auto found = sessions_.find(hashHex(session));
    if (found == sessions_.end()) return std::nullopt;
    return found->second;
}

// GET opens the request and POST answers the consent form; both pass the same checks, because the
// posted fields come from the browser again. The client and redirect address are checked first,
// with errors shown as a page. Only after that may back() send the browser to the address.
void MastodonApi::authorize(const httplib::Request& request, httplib::Response& response) {
    bool isPost = request.method == "POST";
    auto fields = isPost ? bodyFields(request) : parseQuery(queryOf(request));
    auto clientId = value(fields, "client_id"), redirect = value(fields, "redirect_uri");
    auto responseType = value(fields, "response_type"), scope = value(fields, "scope"), state = value(fields, "state");
    auto challenge = value(fields, "code_challenge"), method = value(fields, "code_challenge_method");
    auto uris = redirectUris(clientId);
    if (uris.empty())
        return sendError(response, "Client authentication failed due to unknown client, no client authentication "
                                   "included, or unsupported authentication method.");
    // The whole address must equal a registered one; a shared prefix is not enough.
    if (std::find(uris.begin(), uris.end(), redirect) == uris.end())
        return sendError(response, "The redirect uri included is not valid.");
    if (responseType != "code") return sendError(response, "The authorization server does not support this response type.");
    // PKCE is optional: without a challenge the flow goes on and token() asks for no verifier.
    // With one, a missing method is refused just like "plain".
    if (!challenge.empty() && method != "S256") return sendError(response, "The code challenge method must be S256.");

    auto back = [&](const std::string& query) {
        response.set_header("Cache-Control", "no-store");
        response.set_redirect(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + query +
                                  (state.empty() ? "" : "&state=" + percentEncode(state)),
                              302);
    };
    std::string registered;
    {
        auto guard = context_.store->lock();
        auto s = context_.store->database().prepare("SELECT scopes FROM m_apps WHERE client_id = ?");
        s.bind(1, clientId);
        if (s.step()) registered = s.text(0);
    }
    // An app that names no scope asks for all it registered. This must come before the check and
    // the grant, which both use the result.
    if (scope.empty()) scope = registered;
    if (!pixelfed_ && !scopesAllowed(scope, registered))
        return back("error=invalid_scope&error_description=" +
                    percentEncode("The requested scope is invalid, unknown, or malformed."));

    // With autoApprove the demo user is taken without a session, and the consent form is skipped
    // below.
    auto user = context_.options.autoApprove ? std::optional<std::int64_t>(context_.demoUserId) : sessionUser(request);
    if (!user) {
        // Rebuilds this request as a local path so that signIn() can return to it. The values are
        // encoded once here and the whole path again as the value of next. An omitted scope stays
        // empty and gets its default on the way back.
        std::string self = "/oauth/authorize?";
        for (const char* key : {"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                                "code_challenge_method"})
            self += std::string(key) + "=" + percentEncode(value(fields, key)) + "&";
        self.pop_back();
        response.set_redirect((pixelfed_ ? "/login?next=" : "/auth/sign_in?next=") + percentEncode(self), 302);
        return;
    }
    // Tested before approve, so a post that carries both fields counts as a denial.
    if (isPost && findValue(fields, "deny"))
        return back("error=access_denied&error_description=" +
                    percentEncode("The resource owner or authorization server denied the request."));
    // Recorded before the lookup below, which then finds it and issues the code in this same
    // request.
    if (isPost && findValue(fields, "approve")) context_.store->addConsent(*user, clientId);
    if (context_.options.autoApprove || context_.store->hasConsent(*user, clientId)) {
        auto code = randomKey();
        {
            std::lock_guard guard(mutex_);
            // Each new code also sweeps out expired ones, which keeps grants_ from growing with
            // abandoned requests. A grant still counts in the second it expires; token() compares
            // the same way.
            std::erase_if(grants_, [now = context_.now()](const auto& item) { return item.second.expires < now; });
            // Keyed by the code's hash, so the map never holds a usable code. The redirect address
            // and challenge are kept because token() must see the same address and a fitting
            // verifier.
            grants_[hashHex(code)] = {clientId, redirect, scope, challenge, *user, context_.now() + kCodeLifetime};
        }
        // This address means the app has no page to return to, so the user copies the code by
        // hand; state is not passed on.
        if (redirect == "urn:ietf:wg:oauth:2.0:oob")
            return sendPage(response, 200, "Authorization code",
                            "<p>Copy this code to the application:</p><p id=\"code\">" + htmlEscape(code) + "</p>");
        return back("code=" + percentEncode(code));
    }
    std::string appName;
    {
        auto guard = context_.store->lock();
        auto s = context_.store->database().prepare("SELECT name FROM m_apps WHERE client_id = ?");
        s.bind(1, clientId);
        if (s.step()) appName = s.text(0);
    }
    auto account = context_.store->user(*user);
    std::string body = "<h1>Authorization required</h1><p><b>" + htmlEscape(appName) +
                       "</b> would like to access your account <b>" + htmlEscape(account ? account->username : "") +
                       "</b> (" + htmlEscape(scope) + ").</p><form method=\"post\" action=\"/oauth/authorize\" id=\"consent\">";
    // The form carries the parameters back so that the POST can repeat all the checks. The scope
    // is the one after the default was applied, so what the user reads is what gets granted.
    for (const char* key : {"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                            "code_challenge_method"})
        body += hidden(key, key == std::string("scope") ? scope : value(fields, key));
    body += "<button type=\"submit\" name=\"approve\" id=\"approve\" value=\"1\">Authorize</button>"
            "<button type=\"submit\" name=\"deny\" id=\"deny\" value=\"1\">Deny</button></form>";
    sendPage(response, 200, "Authorize", body);
}

// GET shows the form. A successful POST opens a session and redirects; a failed one shows the form
// again and keeps next, so a retry still returns to the authorisation request.
void MastodonApi::signIn(const httplib::Request& request, httplib::Response& response) {
    auto form = request.method == "POST" ? bodyFields(request) : QueryPairs{};
    auto next = request.method == "POST" ? value(form, "next") : value(parseQuery(queryOf(request)), "next");
    std::string error;
    if (request.method == "POST") {
        auto account = context_.store->userByName(value(form, "username"));
        // An unknown name and a wrong password end in the same message, so the answer does not
        // tell which names exist.
        if (account && context_.checkPassword(value(form, "password"))) {
            auto session = randomKey();
            {
                std::lock_guard guard(mutex_);
                sessions_[hashHex(session)] = account->id;
            }
            // HttpOnly hides the key from scripts. Lax still sends the cookie when an app opens
            // the authorize page by a top-level link, which the flow needs.
            response.set_header("Set-Cookie", "_halvane_session=" + session + "; Path=/; HttpOnly; SameSite=Lax");
            response.set_redirect(isLocalPath(next) ? next : "/", 302);
            return;
        }
        error = "Invalid username or password.";
    }
    std::string action = pixelfed_ ? "/login" : "/auth/sign_in";
    std::string body = "<h1>Sign in</h1>";
    if (!error.empty()) body += "<p class=\"error\" id=\"error\">" + htmlEscape(error) + "</p>";
    body += "<p id=\"demo\">Demo account: <b id=\"demo-username\">" + htmlEscape(context_.seedInfo.demoUserName) +
            "</b>, password <b id=\"demo-password\">" + htmlEscape(context_.options.demoPassword) + "</b></p>"
            "<form method=\"post\" action=\"" + action + "\" id=\"login\">" + hidden("next", next) +
            "<input type=\"text\" name=\"username\" id=\"username\" placeholder=\"Username\" autocomplete=\"username\">"
            "<input type=\"password\" name=\"password\" id=\"password\" placeholder=\"Password\" autocomplete=\"current-password\">"
            "<button type=\"submit\" name=\"login\" id=\"login-button\" value=\"1\">Log in</button></form>";
    sendPage(response, 200, "Sign in", body);
}

// Writes the token fields into answer and returns the token's hash, which token() remembers for
// the replay check. The refresh branch calls this while holding the store's lock, so that lock
// must allow the same thread to take it again.
std::string MastodonApi::issueToken(std::int64_t user, const std::string& clientId, json& answer) {
    auto token = randomKey();
    auto now = context_.now();
    auto& store = *context_.store;
    auto guard = store.lock();
    // The store gets the hash; the token itself leaves only in the answer and cannot be read back
    // later.
    store.storeToken(hashHex(token), user, clientId, now);
    answer["access_token"] = token;
    answer["token_type"] = "Bearer";
    answer["created_at"] = now;
    // Only Pixelfed tokens get an expiry row and a refresh token; the Mastodon answer names no
    // lifetime.
    if (pixelfed_) {
        auto lifetime = context_.options.mastodon.tokenLifetimeSeconds > 0 ? context_.options.mastodon.tokenLifetimeSeconds
                                                                           : kPixelfedTokenLifetime;
        store.database().prepare("INSERT OR REPLACE INTO m_token_expiry(hash, expires_at) VALUES(?, ?)")
            .bind(1, hashHex(token)).bind(2, now + lifetime).run();
        auto refresh = randomKey();
        store.database().prepare("INSERT INTO m_refresh_tokens(hash, user, client_id) VALUES(?, ?, ?)")
            .bind(1, hashHex(refresh)).bind(2, user).bind(3, clientId).run();
        answer["expires_in"] = lifetime;
        answer["refresh_token"] = refresh;
    }
    return hashHex(token);
}

void MastodonApi::token(const httplib::Request& request, httplib::Response& response) {
    auto fields = bodyFields(request);
    auto grantType = value(fields, "grant_type"), clientId = value(fields, "client_id");
    response.set_header("Cache-Control", "no-store");
    auto fail = [&](int status, const char* error, const char* description) {
        sendJson(response, status, {{"error", error}, {"error_description", description}});
    };
    // The client is checked before the grant is looked at, so a wrong secret neither uses up a
    // code nor triggers the replay rule.
    if (!checkApp(clientId, value(fields, "client_secret")))
        return fail(401, "invalid_client", "Client authentication failed due to unknown client, no client "
                                           "authentication included, or unsupported authentication method.");
    const char* invalidGrant = "The provided authorization grant is invalid, expired, revoked, does not match the "
                               "redirection URI used in the authorization request, or was issued to another client.";
    json answer = json::object();
    if (grantType == "authorization_code") {
        auto code = hashHex(value(fields, "code"));
        Grant grant;
        std::string replayedToken;
        {
            // Never the store's lock inside this one: the API's routes take them the other way round.
            std::lock_guard guard(mutex_);
            // The hash is copied out so that mutex_ is free again before revokeToken() goes to the
            // store.
            if (auto used = usedCodes_.find(code); used != usedCodes_.end()) replayedToken = used->second;
        }
        // A code used twice was stolen or replayed: its token goes too.
        if (!replayedToken.empty()) {
            context_.store->revokeToken(replayedToken);
            return fail(400, "invalid_grant", invalidGrant);
        }
        {
            std::lock_guard guard(mutex_);
            auto found = grants_.find(code);
            // A failed check leaves the grant in place, so a wrong redirect address or verifier
            // does not spend the code. Lookup and removal share one lock, so of two requests with
            // the same code one alone gets the grant.
            if (found == grants_.end() || found->second.expires < context_.now() || found->second.clientId != clientId ||
                found->second.redirectUri != value(fields, "redirect_uri"))
                return fail(400, "invalid_grant", invalidGrant);
            if (!found->second.challenge.empty() && !sameSecret(s256(value(fields, "code_verifier")), found->second.challenge))
                return fail(400, "invalid_grant", "The code verifier does not match the code challenge.");
            // Copied before the erase, which ends the life of what found points to.
            grant = found->second;
            grants_.erase(found);
        }
        // Runs outside mutex_ because it takes the store's lock.
        auto tokenHash = issueToken(grant.user, clientId, answer);
        answer["scope"] = grant.scope;
        std::lock_guard guard(mutex_);
        // Bounds the memory. After a clear, an old code still fails because its grant is gone, but
        // its token is no longer revoked.
        if (usedCodes_.size() > 100000) usedCodes_.clear();
        usedCodes_[code] = tokenHash;
        return sendJson(response, 200, answer);
    }
    // A refresh token works once: its row is deleted and issueToken() writes a new pair. The
    // store's lock spans lookup and delete, so two requests cannot both spend it. A token
    // presented by another client is refused and stays stored.
    if (grantType == "refresh_token" && pixelfed_) {
        auto& db = context_.store->database();
        auto guard = context_.store->lock();
        auto hash = hashHex(value(fields, "refresh_token"));
        auto s = db.prepare("SELECT user FROM m_refresh_tokens WHERE hash = ? AND client_id = ?");
        s.bind(1, hash).bind(2, clientId);
        if (!s.step()) return fail(400, "invalid_grant", invalidGrant);
        auto user = s.integer(0);
        db.prepare("DELETE FROM m_refresh_tokens WHERE hash = ?").bind(1, hash).run();
        issueToken(user, clientId, answer);
        // The same fixed list that registerApp() stores for each Pixelfed app, so the scope need
        // not be kept with the refresh token.
        answer["scope"] = "read write follow push";
        return sendJson(response, 200, answer);
    }
    // Also reached by refresh_token on the Mastodon dialect, which issues none.
    fail(400, "unsupported_grant_type", "The authorization grant type is not supported by the authorization server.");
}

void MastodonApi::revoke(const httplib::Request& request, httplib::Response& response) {
    auto fields = bodyFields(request);
    auto clientId = value(fields, "client_id");
    if (!checkApp(clientId, value(fields, "client_secret")))
        return sendJson(response, 403, {{"error", "unauthorized_client"},
                                        {"error_description", "You are not authorized to revoke this token"}});
    auto guard = context_.store->lock();
    // The client_id condition keeps an app from revoking another app's token. An unknown token
    // changes no row and still gets the empty 200 answer.
    context_.store->database()
        .prepare("UPDATE tokens SET revoked = 1 WHERE hash = ? AND client_id = ?")
        .bind(1, hashHex(value(fields, "token")))
        .bind(2, clientId)
        .run();
    sendJson(response, 200, json::object());
}

}  // namespace halvane::photoservice::mastodon
