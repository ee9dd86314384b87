/*
 * Turns one HTTP transfer into events on a loader object. load() drops what is in flight, clears
 * the old answer and starts a transfer whose callbacks hold only a weak pointer to the loader;
 * finish() stores the answer, calls the hook and dispatches either success or failure.
 */
#include "runtime/net/HttpLoader.h"

#include "runtime/net/UrlEncoding.h"

#include <stdexcept>

namespace halvane::runtime {

HttpLoader::HttpLoader(HttpClient& client) : client_(client.weakHandle()) {}

HttpLoader::~HttpLoader() = default;

void HttpLoader::load(HttpRequest request) {
    close();
    std::weak_ptr<HttpLoader> self = weak_from_this();
    // weak_from_this() is empty unless a shared_ptr owns the object, and then the callbacks could
    // never reach it.
    if (self.expired()) throw std::logic_error("HttpLoader must be created with std::make_shared");
    request_ = std::move(request);
    response_ = {};
    errorMessage_.clear();
    bytesLoaded_ = bytesTotal_ = 0;
    transfer_ = HttpClient::start(
        client_, request_,
        [self](HttpResponse& response) {
            if (auto loader = self.lock()) loader->finish(response);
        },
        [self](std::uint64_t loaded, std::uint64_t total) {
            auto loader = self.lock();
            if (!loader) return;
            loader->bytesLoaded_ = loaded;
            loader->bytesTotal_ = total;
            ProgressEvent event(loaded, total);
            loader->dispatchEvent(event);
        });
}

void HttpLoader::close() { transfer_.cancel(); }

void HttpLoader::finish(HttpResponse& response) {
    // The transfer is over, so it is let go without a cancel.
    transfer_.release();
    response_ = std::move(response);
    bytesLoaded_ = response_.body.size();
    // A total that was unknown (0) or too small is raised to the size received.
    if (bytesTotal_ < bytesLoaded_) bytesTotal_ = bytesLoaded_;
    if (!response_.error.empty()) {
        errorMessage_ = response_.error + ". URL: " + redactUrl(request_.url);
    } else if (response_.status >= 400 || response_.status == 0) {
        errorMessage_ = "HTTP status " + std::to_string(response_.status) + ". URL: " + redactUrl(request_.url);
    }
    onLoaded();
    if (errorMessage_.empty()) {
        Event event(COMPLETE);
        dispatchEvent(event);
    } else {
        IOErrorEvent event(errorMessage_, response_.status);
        dispatchEvent(event);
    }
}

}  // namespace halvane::runtime
