#pragma once

#include "photoservice/Faults.h"
#include "photoservice/PhotoService.h"
#include "photoservice/RequestLog.h"
#include "photoservice/Store.h"

#include <httplib.h>
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace halvane::photoservice {

// What the request handlers of one running service share.
struct ServiceContext {
    Options options;
    std::string baseUrl;
    std::unique_ptr<Store> store;
    SeedInfo seedInfo;
    std::int64_t demoUserId = 0;
    std::string adminKey;
    std::string passwordHash;
    RequestLog log;
    FaultInjector faults;
    std::atomic<std::int64_t> clockOffset{0};

    std::int64_t now() const;

    // Sleeps, but wakes as soon as the service stops; false when it did.
    bool sleepUnlessStopping(std::chrono::milliseconds duration);
    bool sleepUntilUnlessStopping(std::chrono::steady_clock::time_point due);
    bool isStopping() const { return stopping_; }
    void beginStopping();
    // Waits until the fault is released; false when the service stopped first.
    bool waitForRelease(int faultId);
    void releaseFault(int faultId);

    std::string issueToken(std::int64_t user, const std::string& clientId);
    std::optional<std::int64_t> tokenUser(const std::string& token);
    bool checkPassword(const std::string& password) const;

    void setRateLimit(int limit);
    // The number of requests made in the last hour when `token` is over the limit.
    std::optional<int> overRateLimit(const std::string& token);
    int rateLimit() const { return rateLimit_; }

private:
    std::atomic<bool> stopping_{false};
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    std::set<int> releasedFaults_;  // guarded by stopMutex_
    std::mutex rateMutex_;
    std::atomic<int> rateLimit_{0};
    std::map<std::string, std::deque<std::int64_t>> rateHits_;
};

// An answer of the API that is not a success: becomes {"meta": {code, error_type, error_message}}.
struct ApiError {
    int code;
    std::string type;
    std::string message;
};

std::string dumpJson(const nlohmann::json& value);
void sendJson(httplib::Response& response, int status, const nlohmann::json& body);
void sendApiError(httplib::Response& response, const ApiError& error);
std::string queryOf(const httplib::Request& request);
bool isFormBody(const httplib::Request& request);

}  // namespace halvane::photoservice
