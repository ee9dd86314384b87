#pragma once

#include "graphics/BitmapTexture.h"
#include "runtime/net/HttpLoader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvane {

// One image download and the callbacks of whoever waits for it now. A later request for the same
// address takes the callbacks over.
class URLLoaderWithURL : public runtime::HttpLoader {
public:
    using OnComplete = std::function<void(const std::string& url, const std::shared_ptr<BitmapTexture>& texture)>;
    using OnProgress = std::function<void(const std::string& url, std::uint64_t bytesLoaded, std::uint64_t bytesTotal)>;

    URLLoaderWithURL(runtime::HttpClient& client, OnComplete onComplete = {}, OnProgress onProgress = {});

    void load(runtime::HttpRequest request);
    // Records the address before the download starts, while the disk cache is asked first.
    void reserve(std::string url) { url_ = std::move(url); }
    // The address of the request started with load.
    const std::string& url() const { return url_; }

    OnComplete onComplete;
    OnProgress onProgress;
    // The number of the request whose callbacks these are.
    std::uint64_t request = 0;

private:
    std::string url_;
};

}  // namespace halvane
