#include "service/v1/InstagramURLLoader.h"

#include "app/Analytics.h"
#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/BoundedJson.h"
#include "runtime/net/HttpLoader.h"
#include "runtime/net/UrlEncoding.h"
#include "service/v1/Instagram.h"

namespace halvane {

namespace {

runtime::HttpFields fill(const InstagramURLLoader::Fields& fields, const std::string& accessToken) {
    runtime::HttpFields filled;
    filled.reserve(fields.size());
    for (const auto& [key, value] : fields) filled.emplace_back(key, value ? *value : accessToken);
    return filled;
}

// The next-page addresses the service gives carry the token it was asked with.
std::string withAccessToken(const std::string& url, const std::string& accessToken) {
    const std::string key = std::string(InstagramURLLoader::ACCESS_TOKEN_KEY) + "=";
    const auto queryStart = url.find('?');
    if (queryStart == std::string::npos) return url;
    const auto queryEnd = std::min(url.find('#'), url.size());
    std::size_t at = queryStart + 1;
    while (at < queryEnd) {
        auto next = url.find('&', at);
        if (next == std::string::npos || next > queryEnd) next = queryEnd;
        if (url.compare(at, key.size(), key) == 0) {
            return url.substr(0, at + key.size()) + runtime::encodeQueryValue(accessToken) + url.substr(next);
        }
        at = next + 1;
    }
    return url;
}

bool isCode200(const nlohmann::json& code) {
    return (code.is_number_integer() && code.get<long long>() == 200) ||
           (code.is_number_float() && code.get<double>() == 200) || (code.is_string() && code.get<std::string>() == "200");
}

}  // namespace

InstagramURLLoader::InstagramURLLoader(Instagram& client, runtime::HttpClient& httpClient)
    : client_(client), httpClient_(httpClient) {}

InstagramURLLoader::~InstagramURLLoader() = default;

void InstagramURLLoader::setHandlers(InstagramCompleteHandler onComplete, InstagramErrorHandler onError) {
    onComplete_ = std::move(onComplete);
    onError_ = std::move(onError);
}

runtime::HttpRequest InstagramURLLoader::buildHttpRequest(const Request& request, const std::string& accessToken) {
    runtime::HttpRequest http;
    http.method = request.method;
    if (request.completeURL) {
        http.url = withAccessToken(request.url, accessToken);
    } else {
        runtime::QueryBuilder query(request.url);
        for (const auto& [key, value] : fill(request.query, accessToken)) query.add(key, value);
        http.url = query.str();
    }
    if (request.method == "POST") http.form = fill(request.form, accessToken);
    return http;
}

void InstagramURLLoader::load(Request request) {
    request_ = std::move(request);
    resentAfterRelogin_ = false;
    send();
}

void InstagramURLLoader::refuse(std::string message, runtime::TaskQueue& tasks) {
    tasks.post([weakSelf = weak_from_this(), message = std::move(message)] {
        auto self = weakSelf.lock();
        if (!self) return;
        InstagramAnswerErrorEvent failure(InstagramAnswerErrorEvent::REFUSED, message);
        self->deliverFailure(failure);
    });
}

std::string InstagramURLLoader::redactedURL() const {
    return urlLoader ? runtime::redactUrl(urlLoader->url()) : runtime::redactUrl(request_.url);
}

void InstagramURLLoader::send() {
    loaderSubscriptions_.clear();
    data = nullptr;
    urlLoader = std::make_shared<runtime::HttpLoader>(httpClient_);
    // The loader owns its HTTP loader, so these never outlive it.
    loaderSubscriptions_ += urlLoader->addEventListener(runtime::HttpLoader::COMPLETE, [this] { onAnswer(nullptr); });
    loaderSubscriptions_ += urlLoader->addEventListener<runtime::IOErrorEvent>(
        runtime::HttpLoader::IO_ERROR, [this](runtime::IOErrorEvent& failure) { onAnswer(&failure); });
    sentToken_ = client_.accessToken.value_or("");
    auto http = buildHttpRequest(request_, sentToken_);
    http.deadline = client_.settings().apiRequestDeadline;
    http.decodeJson = true;
    urlLoader->load(std::move(http));
}

void InstagramURLLoader::onAnswer(runtime::IOErrorEvent* httpFailure) {
    // The handlers may drop the client's hold on this loader.
    const auto self = shared_from_this();
    const auto& body = urlLoader->data();
    const auto decoded = urlLoader->takeJson();
    data = decoded ? std::move(*decoded) : runtime::parseBoundedJson(body);
    const bool isServiceAnswer = !data.is_discarded() && data.is_object() && data.contains("meta") &&
                                 data["meta"].is_object();
    if (!isServiceAnswer) data = nullptr;

    // An error status often carries the service's answer too; a rejected token is recognised there.
    if (isServiceAnswer && isRejectedToken()) {
        // Sent before a newer login: that login's token answers it, and a new login would throw that
        // token away.
        if (client_.accessToken && *client_.accessToken != sentToken_) {
            if (!request_.resendAfterRelogin) {
                client_.releaseLoader(this);
                return;
            }
            send();
            return;
        }
        if (!resentAfterRelogin_ && client_.mayReloginAfterRejectionOf(sentToken_)) {
            waitForRelogin();
            return;
        }
    }
    if (httpFailure) {
        deliverFailure(*httpFailure);
        return;
    }
    if (!isServiceAnswer) {
        runtime::log::debug("Not a service answer from " + redactedURL() + " (" + std::to_string(body.size()) +
                            " bytes)");
        InstagramAnswerErrorEvent failure(InstagramAnswerErrorEvent::BAD_ANSWER, "The answer is not a service answer.");
        deliverFailure(failure);
        return;
    }
    const auto& meta = data["meta"];
    if (meta.contains("code") && isCode200(meta["code"])) {
        deliverSuccess();
        return;
    }
    const auto errorType = meta.contains("error_type") && meta["error_type"].is_string()
                               ? meta["error_type"].get<std::string>()
                               : std::string();
    const auto message = meta.contains("error_message") && meta["error_message"].is_string()
                             ? meta["error_message"].get<std::string>()
                             : "The service answered with an error.";
    InstagramAnswerErrorEvent failure(InstagramAnswerErrorEvent::API_ERROR, message, errorType);
    deliverFailure(failure);
}

bool InstagramURLLoader::isRejectedToken() const {
    const auto& meta = data["meta"];
    if (!meta.contains("error_type") || !meta["error_type"].is_string()) return false;
    const auto& type = meta["error_type"].get_ref<const std::string&>();
    return type == "OAuthAccessTokenError" || type == "OAuthAccessTokenException";
}

void InstagramURLLoader::waitForRelogin() {
    const auto& meta = data["meta"];
    if (Analytics::hasInstance()) {
        Analytics::instance().logEvent("AccessTokenProblem",
                                       {{"ErrorType", meta["error_type"].get<std::string>()}, {"Meta", meta.dump()}});
    }
    runtime::log::debug("Access token rejected for " + redactedURL() + "; logging in again");
    reloginSubscription_ = client_.addEventListener(Instagram::LOGGED_IN, [this] {
        const auto self = shared_from_this();
        reloginSubscription_.reset();
        if (!request_.resendAfterRelogin) {
            client_.releaseLoader(this);
            return;
        }
        // Once only: a token that a fresh login gave and the service still refuses is a failure.
        resentAfterRelogin_ = true;
        send();
    });
    client_.reloginAfterRejection();
}

void InstagramURLLoader::deliverSuccess() {
    client_.noteAccepted(sentToken_);
    client_.releaseLoader(this);
    if (onComplete_) onComplete_(*this);
}

void InstagramURLLoader::deliverFailure(runtime::Event& failure) {
    client_.releaseLoader(this);
    if (onError_) onError_(*this, failure);
}

}  // namespace halvane
