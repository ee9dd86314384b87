/*
 * Holds together one running service: the ServiceContext with the state that request handlers
 * share, the handlers themselves, and the HTTP server with its listener thread. The public
 * operations, such as postMedia and follow, take ids as strings, while the handlers behind them
 * work on the numeric ids in the context. The handlers and the context are public because
 * handleAdmin is a free function that gets the whole Impl and can reach nothing private.
 */
#pragma once

#include "photoservice/ApiHandler.h"
#include "photoservice/MediaHost.h"
#include "photoservice/PhotoService.h"
#include "photoservice/ServiceContext.h"
#include "photoservice/WebPages.h"

#include <filesystem>
#include <memory>
#include <thread>

namespace halvane::photoservice {

class HttpServer;
namespace mastodon {
class MastodonApi;
}

class PhotoService::Impl {
public:
    explicit Impl(const Options& options);
    // Declared here and defined elsewhere, because unique_ptr can delete HttpServer and
    // MastodonApi only where their full types are known.
    ~Impl();

    void start();
    void stop();

    std::string issueToken(const std::string& userId);
    std::string postMedia(const std::string& userId, const std::string& caption, bool isVideo,
                          std::optional<std::int64_t> createdTime);
    bool deleteMedia(const std::string& mediaId);
    std::string follow(const std::string& followerId, const std::string& followeeId);
    void unfollow(const std::string& followerId, const std::string& followeeId);
    bool acceptFollowRequest(const std::string& followerId, const std::string& followeeId);
    mastodon::MastodonApi& requireMastodon();  // throws std::logic_error for a v1 service
    std::int64_t requireUserId(const std::string& userId) { return requireUser(userId); }

    // Must stay above the handlers: members are destroyed in reverse order, and WebPages keeps a
    // reference to this object, not a copy.
    ServiceContext context;
    std::unique_ptr<ApiHandler> api;
    std::unique_ptr<WebPages> web;
    std::unique_ptr<MediaHost> media;
    std::unique_ptr<mastodon::MastodonApi> mastodon;  // the Mastodon-compatible dialects only
    int port = 0;
    bool running = false;

private:
    void openStore();
    void dispatch(const httplib::Request& request, httplib::Response& response);
    void route(const httplib::Request& request, httplib::Response& response);
    void applyBodyFault(const Fault& fault, httplib::Response& response);
    void addRecords(const Fault& fault, httplib::Response& response);
    std::int64_t requireUser(const std::string& userId);

    std::unique_ptr<HttpServer> server_;
    // Has to be joined before Impl is destroyed, since destroying a joinable std::thread ends the
    // process.
    std::thread listener_;
    std::filesystem::path tempDir_;  // videos of a run without a data dir
};

// The test controls under /admin/.
void handleAdmin(PhotoService::Impl& service, const httplib::Request& request, httplib::Response& response);
nlohmann::json requestRecordJson(const RequestRecord& record, std::chrono::steady_clock::time_point origin);

}  // namespace halvane::photoservice
