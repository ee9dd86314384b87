#pragma once

#include "runtime/net/HttpRequest.h"
#include "service/ServiceError.h"

#include <string>

namespace halvane::mastodon {

// The failures of the Mastodon-compatible API in the app's terms. The status code is what counts;
// the body's message, when it has one, is kept for the log.
struct AnswerErrors {
    // A failed answer (or no answer: status 0). 401 the token is refused; 403 not allowed; 404 and
    // 410 not found; 422 a request the server would not take; 429 too many requests, with when to go
    // on; a redirect (Pixelfed sends clients that ask for no JSON to its sign-in page) is no answer of
    // the API; 5xx and the rest are the server's trouble.
    static ServiceError fromAnswer(const runtime::HttpResponse& answer, double nowMs);
    // A success whose body is not the JSON asked for (an HTML page, a proxy's notice, nothing).
    static ServiceError notJson(int status);
    // An answer that is JSON but not of the shape asked for.
    static ServiceError badShape(std::string what);
};

}  // namespace halvane::mastodon
