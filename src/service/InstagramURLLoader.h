#pragma once

#include "runtime/Event.h"
#include "runtime/EventDispatcher.h"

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

    InstagramAnswerErrorEvent(std::string_view type, std::string message, std::string errorType = {})
        : Event(type), message(std::move(message)), errorType(std::move(errorType)) {}

    std::string message;
    std::string errorType;  // meta.error_type, when the service gave one
};

// One request to the service's JSON API: decodes the answer and tells success from failure by
// meta.code. A rejected access token starts a new login; the request is then sent again with the
// new token and that answer is delivered.
class InstagramURLLoader : public runtime::EventDispatcher,
                           public std::enable_shared_from_this<InstagramURLLoader> {
public:
    // A request in the form the loader can send again with a new token: the token is not part of
    // `query`/`form` but added in the place `tokenPlacement` names.
    struct Request {
        std::string method = "GET";
        std::string url;  // without query (unless tokenPlacement is None: sent unchanged)
        enum class Token { Query, Form, None };
        Token tokenPlacement = Token::Query;
        // Keys in order; the token key is inserted at tokenIndex.
        std::vector<std::pair<std::string, std::string>> query;
        std::vector<std::pair<std::string, std::string>> form;
        std::size_t tokenIndex = 0;
    };

    InstagramURLLoader(Instagram& client, runtime::HttpClient& httpClient);
    ~InstagramURLLoader() override;

    std::shared_ptr<runtime::HttpLoader> urlLoader;  // raw body readable after a failure: urlLoader->data()
    nlohmann::json data;                             // the decoded answer

    void setHandlers(InstagramCompleteHandler onComplete, InstagramErrorHandler onError);
    void load(Request request);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace halvane
