#pragma once

#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/net/HttpRequest.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvane::runtime {
class HttpLoader;
class HttpClient;
class IOErrorEvent;
class TaskQueue;
}

namespace halvane {

class Instagram;
class InstagramURLLoader;

using InstagramCompleteHandler = std::function<void(InstagramURLLoader& loader)>;
using InstagramErrorHandler = std::function<void(InstagramURLLoader& loader, runtime::Event& failure)>;

// A failure the loader found in an answer that arrived whole: an error answer of the service (its
// meta.code is not 200) or a body that is not one of its answers at all.
class InstagramAnswerErrorEvent : public runtime::Event {
public:
    static constexpr std::string_view API_ERROR = "instagramAPIError";
    static constexpr std::string_view BAD_ANSWER = "instagramBadAnswer";
    static constexpr std::string_view REFUSED = "instagramRequestRefused";

    InstagramAnswerErrorEvent(std::string_view type, std::string message, std::string errorType = {})
        : Event(type), message(std::move(message)), errorType(std::move(errorType)) {}

    std::string message;
    std::string errorType;  // meta.error_type, when the service gave one
};

// One request to the service's JSON API: decodes the answer and tells success from failure by
// meta.code. A rejected access token starts a new login; the request is then sent again with the
// new token and that answer is delivered. Owned by the client from start to answer.
class InstagramURLLoader : public runtime::EventDispatcher,
                           public std::enable_shared_from_this<InstagramURLLoader> {
public:
    // A value of none stands for the access token, filled in at each send, so the request can be
    // sent again after a new login.
    using Fields = std::vector<std::pair<std::string, std::optional<std::string>>>;

    struct Request {
        std::string method = "GET";
        // Without a query; the query is built from `query`. With `completeURL` the address is sent as
        // it is (a next-page address from the service), but for a new token after a re-login.
        std::string url;
        bool completeURL = false;
        Fields query;
        Fields form;  // POST only
        // Off: after a re-login the request is dropped without an answer (the login's own request).
        bool resendAfterRelogin = true;
    };

    static constexpr std::string_view ACCESS_TOKEN_KEY = "access_token";

    InstagramURLLoader(Instagram& client, runtime::HttpClient& httpClient);
    ~InstagramURLLoader() override;

    std::shared_ptr<runtime::HttpLoader> urlLoader;  // raw body readable after a failure: urlLoader->data()
    nlohmann::json data;                             // the decoded answer

    void setHandlers(InstagramCompleteHandler onComplete, InstagramErrorHandler onError);
    void load(Request request);
    // Fails without sending anything; the failure handler hears it from the task queue, as after a
    // request.
    void refuse(std::string message, runtime::TaskQueue& tasks);
    // The request's address with the token hidden, for logs.
    std::string redactedURL() const;

    // The address (and form) the request goes out with for that token.
    static runtime::HttpRequest buildHttpRequest(const Request& request, const std::string& accessToken);

private:
    void send();
    void onAnswer(runtime::IOErrorEvent* httpFailure);
    bool isRejectedToken() const;
    void waitForRelogin();
    void deliverSuccess();
    void deliverFailure(runtime::Event& failure);

    Instagram& client_;
    runtime::HttpClient& httpClient_;
    InstagramCompleteHandler onComplete_;
    InstagramErrorHandler onError_;
    Request request_;
    runtime::SubscriptionBag loaderSubscriptions_;
    runtime::Subscription reloginSubscription_;
    bool resentAfterRelogin_ = false;
    std::string sentToken_;  // the token of the latest send
};

}  // namespace halvane
