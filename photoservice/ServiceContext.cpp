/*
 * Gives request handlers their shared clock, interruptible waits, token checks, rate limit and
 * JSON answers. The waits share one mutex and condition variable, so beginStopping wakes sleepers
 * and fault waiters alike. Tokens pass through hashHex before they reach the store or the rate
 * table, so both are keyed by hash. The rate limiter has its own mutex and does not contend with
 * the waits.
 */
#include "photoservice/ServiceContext.h"

#include "photoservice/HttpUtil.h"

#include <sodium.h>

#include <ctime>

namespace halvane::photoservice {

std::int64_t ServiceContext::now() const { return static_cast<std::int64_t>(std::time(nullptr)) + clockOffset; }

// wait_for returns the predicate's value, so a timeout gives false, which is negated to true for a
// full sleep.
bool ServiceContext::sleepUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex_);
    return !stopSignal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

bool ServiceContext::sleepUntilUnlessStopping(std::chrono::steady_clock::time_point due) {
    std::unique_lock lock(stopMutex_);
    return !stopSignal_.wait_until(lock, due, [this] { return stopping_.load(); });
}

void ServiceContext::beginStopping() {
    {
        // The flag is atomic, yet it is set under the mutex: otherwise a waiter that had just
        // tested it but was not yet asleep would miss the notify.
        std::lock_guard guard(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
}

bool ServiceContext::waitForRelease(int faultId) {
    std::unique_lock lock(stopMutex_);
    // Released ids stay in the set, so a release that comes before the wait still counts.
    stopSignal_.wait(lock, [&] { return stopping_.load() || releasedFaults_.contains(faultId); });
    return !stopping_;
}

void ServiceContext::releaseFault(int faultId) {
    {
        std::lock_guard guard(stopMutex_);
        releasedFaults_.insert(faultId);
    }
    stopSignal_.notify_all();
}

// The plain token exists only in the return value; the store gets its hash.
std::string ServiceContext::issueToken(std::int64_t user, const std::string& clientId) {
    std::string token = std::to_string(user) + "." + randomHex(4).substr(0, 7) + "." + randomHex(16);
    store->storeToken(hashHex(token), user, clientId, now());
    return token;
}

std::optional<std::int64_t> ServiceContext::tokenUser(const std::string& token) {
    if (token.empty() || token.size() > 200) return std::nullopt;
    return store->tokenUser(hashHex(token));
}

bool ServiceContext::checkPassword(const std::string& password) const {
    if (password.size() > 1024) return false;
    return crypto_pwhash_str_verify(passwordHash.c_str(), password.data(), password.size()) == 0;
}

void ServiceContext::setRateLimit(int limit) {
    std::lock_guard guard(rateMutex_);
    rateLimit_ = limit < 0 ? 0 : limit;
    rateHits_.clear();
}

// Sliding window of one hour. With a limit of 2, requests at seconds 0 and 10 pass and one at 20
// is refused without being recorded; at 3600 the first has expired and a request passes again.
std::optional<int> ServiceContext::overRateLimit(const std::string& token) {
    if (rateLimit_ == 0) return std::nullopt;
    std::lock_guard guard(rateMutex_);
    auto& hits = rateHits_[hashHex(token)];
    auto hourAgo = now() - 3600;
    while (!hits.empty() && hits.front() <= hourAgo) hits.pop_front();
    if (static_cast<int>(hits.size()) >= rateLimit_) return static_cast<int>(hits.size());
    hits.push_back(now());
    return std::nullopt;
}

std::string dumpJson(const nlohmann::json& value) {
    // Text from clients may hold bytes that are not UTF-8; they must not break an answer.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void sendJson(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(dumpJson(body), "application/json; charset=utf-8");
}

void sendApiError(httplib::Response& response, const ApiError& error) {
    sendJson(response, error.code,
             {{"meta", {{"code", error.code}, {"error_type", error.type}, {"error_message", error.message}}}});
}

std::string queryOf(const httplib::Request& request) {
    auto question = request.target.find('?');
    return question == std::string::npos ? std::string() : request.target.substr(question + 1);
}

// Matching only the start accepts a trailing "; charset=..." parameter.
bool isFormBody(const httplib::Request& request) {
    return request.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0;
}

}  // namespace halvane::photoservice
