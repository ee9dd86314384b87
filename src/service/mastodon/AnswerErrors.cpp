/*
 * Turns failures into ServiceError records in three ways: from an HTTP response, from a success
 * that was not JSON, and from JSON of the wrong shape. Each way settles the kind, status and
 * message first and then calls writeReport, which joins them into one line. For a response the
 * kind follows from the status alone; the body only supplies the wording.
 */
#include "service/mastodon/AnswerErrors.h"

#include "service/mastodon/ErrorBody.h"
#include "service/mastodon/RateLimit.h"

namespace halvane::mastodon {

namespace {

// The special codes are picked out first, and what no test catches, 500 and 400 alike, counts as
// Server.
ServiceError::Kind kindOfStatus(int status) {
    using Kind = ServiceError::Kind;
    if (status == 0) return Kind::Network;
    if (status == 401) return Kind::TokenRejected;
    if (status == 403) return Kind::NotAllowed;
    if (status == 404 || status == 410) return Kind::NotFound;
    if (status == 429) return Kind::RateLimited;
    if (status == 422) return Kind::BadAnswer;
    if (status >= 300 && status < 400) return Kind::BadAnswer;
    return Kind::Server;
}

const char* kindName(ServiceError::Kind kind) {
    using Kind = ServiceError::Kind;
    switch (kind) {
    case Kind::Network: return "network";
    case Kind::TokenRejected: return "tokenRejected";
    case Kind::RateLimited: return "rateLimited";
    case Kind::NotFound: return "notFound";
    case Kind::NotAllowed: return "notAllowed";
    case Kind::BadAnswer: return "badAnswer";
    case Kind::Server: return "server";
    }
    return "server";
}

// Reads the other fields, so it must run after they are set. A 429 gives "rateLimited 429: " and
// the message; a status of 0 is left out.
void writeReport(ServiceError& error) {
    error.report = std::string(kindName(error.kind));
    if (error.status) error.report += " " + std::to_string(error.status);
    if (!error.message.empty()) error.report += ": " + error.message;
}

}  // namespace

ServiceError AnswerErrors::fromAnswer(const runtime::HttpResponse& answer, double nowMs) {
    ServiceError error;
    // An error status outlives a broken transfer: 503 with an error text stays 503, while 200 with
    // one becomes 0 and so Network.
    error.status = answer.error.empty() || answer.status >= 400 ? answer.status : 0;
    // A transfer that broke off after its status line is no answer either.
    if (!answer.error.empty() && answer.status < 400) error.status = 0;
    error.kind = kindOfStatus(error.status);
    if (error.status == 0) {
        error.message = answer.error.empty() ? "No answer from the server." : answer.error;
    } else if (error.status >= 300 && error.status < 400) {
        error.message = "The server sent the request elsewhere (a sign-in page?) instead of answering.";
    } else {
        error.message = ErrorBody::message(answer.body).value_or("The server answered " + std::to_string(error.status) + ".");
    }
    // Only a 429 gets a time to retry, worked out from the headers and the caller's clock.
    if (error.kind == ServiceError::Kind::RateLimited) error.retryAtMs = RateLimit::retryAtMs(answer.headers, nowMs);
    writeReport(error);
    return error;
}

ServiceError AnswerErrors::notJson(int status) {
    ServiceError error;
    error.kind = ServiceError::Kind::BadAnswer;
    error.status = status;
    error.message = "The server's answer is not JSON.";
    writeReport(error);
    return error;
}

ServiceError AnswerErrors::badShape(std::string what) {
    ServiceError error;
    error.kind = ServiceError::Kind::BadAnswer;
    error.message = std::move(what);
    writeReport(error);
    return error;
}

}  // namespace halvane::mastodon
