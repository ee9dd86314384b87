/*
 * Starts the download through the base loader and remembers which address was asked for.
 */
#include "graphics/URLLoaderWithURL.h"

namespace halvane {

URLLoaderWithURL::URLLoaderWithURL(runtime::HttpClient& client, OnComplete complete, OnProgress progress)
    : HttpLoader(client), onComplete(std::move(complete)), onProgress(std::move(progress)) {}

void URLLoaderWithURL::load(runtime::HttpRequest request) {
    // Copied first, because the request is moved away in the next call.
    std::string requested = request.url;
    HttpLoader::load(std::move(request));
    url_ = std::move(requested);
}

}  // namespace halvane
