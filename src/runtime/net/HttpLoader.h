#pragma once

#include "runtime/events/EventDispatcher.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/HttpEvents.h"
#include "runtime/net/HttpRequest.h"

#include <cstdint>
#include <memory>
#include <string>

namespace halvane::runtime {

// The runtime's URL loader: one request at a time, body kept as raw bytes. Create it with
// std::make_shared<HttpLoader>(client). Each load ends in exactly one "complete" or "ioError"
// (an HTTP status of 400 or more is an ioError; its body stays readable through data()), preceded
// by "progress" events. A loader that is closed, loaded again or destroyed in flight is never
// called back for that request.
class HttpLoader : public EventDispatcher, public std::enable_shared_from_this<HttpLoader> {
public:
    static constexpr std::string_view COMPLETE = Event::COMPLETE;
    static constexpr std::string_view PROGRESS = ProgressEvent::PROGRESS;
    static constexpr std::string_view IO_ERROR = IOErrorEvent::IO_ERROR;

    explicit HttpLoader(HttpClient& client);
    ~HttpLoader() override;

    // Starts the request, cancelling one in flight. Clears the previous answer.
    void load(HttpRequest request);
    // Cancels the request in flight; no event follows.
    void close();
    bool isLoading() const { return transfer_.active(); }

    const std::string& data() const { return response_.body; }
    int status() const { return response_.status; }
    std::uint64_t bytesLoaded() const { return bytesLoaded_; }
    std::uint64_t bytesTotal() const { return bytesTotal_; }
    // The request's address (as given to load).
    const std::string& url() const { return request_.url; }
    const HttpRequest& request() const { return request_; }
    // The answer as received: status, body, header fields, final address.
    const HttpResponse& response() const { return response_; }
    // The answer's decoded body (see HttpRequest::decodeJson), handed over once.
    std::shared_ptr<nlohmann::json> takeJson() { return std::move(response_.json); }
    // Why the last load failed; empty after a success.
    const std::string& errorMessage() const { return errorMessage_; }

protected:
    // Hooks for subclasses, called before the event is dispatched.
    virtual void onLoaded() {}

private:
    void finish(HttpResponse& response);

    std::weak_ptr<HttpTransfer::Owner> client_;
    HttpTransfer transfer_;
    HttpRequest request_;
    HttpResponse response_;
    std::string errorMessage_;
    std::uint64_t bytesLoaded_ = 0;
    std::uint64_t bytesTotal_ = 0;
};

}  // namespace halvane::runtime
