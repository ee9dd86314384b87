#pragma once

#include "photoservice/Faults.h"
#include "photoservice/RequestLog.h"
#include "photoservice/Seeder.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvane::photoservice {

// The app's registration at the service.
inline constexpr const char* kAppClientId = "8f14e45fceea167a5a36dedd4bea2543";
inline constexpr const char* kAppRedirectUri = "https://halvane.example/oauth/callback";

struct ClientRegistration {
    std::string clientId;
    std::string redirectUri;
};

// Which client API the service speaks. The Mastodon-compatible dialects own /oauth/authorize, which v1
// serves too, so a service speaks one of them.
enum class Dialect { V1, Mastodon, Pixelfed };

// What the Mastodon-compatible dialects do besides the data set.
struct MastodonOptions {
    int rateLimit = 3000;             // requests per window and token (per address without one)
    int rateWindowSeconds = 300;
    int homeFeedRebuildMs = 2000;     // after a follow changes: 206 this long, then the new feed
    int homeFeedCap = 400;            // entries of the home feed that can be reached
    bool coldHomeFeed = false;        // the first home feed of each account is rebuilt first
    int tokenLifetimeSeconds = 0;     // Pixelfed: 0 gives a year
};

struct Options {
    Dialect dialect = Dialect::V1;
    MastodonOptions mastodon;
    int port = 0;                // 0 picks a free port
    std::string dataDir;         // "" keeps the data in memory for this run
    std::uint64_t seed = 1;      // used only when the data is seeded (a fresh data dir)
    SeedSize seedSize;
    bool autoApprove = false;    // every browser is the signed-in demo user who has consented
    int latencyMs = 0;           // no answer but the test controls' leaves sooner after its request
    std::string adminKey;        // "" generates one
    std::vector<ClientRegistration> clients;  // besides the app's own
    std::string demoPassword = "halvane-demo";
    int threads = 48;
};

// An answer served at an image address instead of the generated image.
struct ImageOverride {
    int status = 200;
    std::string contentType = "image/jpeg";
    std::string body;
};

// The stand-in photo service: web pages, API and image host on one loopback address.
class PhotoService {
public:
    PhotoService();
    ~PhotoService();
    PhotoService(const PhotoService&) = delete;
    PhotoService& operator=(const PhotoService&) = delete;

    // Returns the base URL, e.g. "http://127.0.0.1:41234". Throws std::runtime_error on failure.
    std::string start(const Options& options = {});
    void stop();  // idempotent; ends stalled answers and waits for every request thread
    bool isRunning() const;

    std::string baseUrl() const;
    int port() const;
    std::string adminKey() const;
    std::string demoUserId() const;
    std::string demoUserName() const;
    std::string demoPassword() const;
    SeedInfo seedInfo() const;

    // Test controls, also served over HTTP under /admin/ with the X-Admin-Key header. They need a
    // running service and throw std::logic_error otherwise.
    std::string issueToken(const std::string& userId = {});  // the demo user when empty
    bool revokeToken(const std::string& token);
    // A new post by `userId`, at the service's current time unless given (seconds); returns its media id.
    std::string postMedia(const std::string& userId, const std::string& caption = {}, bool isVideo = false,
                          std::optional<std::int64_t> createdTime = std::nullopt);
    bool deleteMedia(const std::string& mediaId);  // its images answer 403 AccessDenied from now on
    // The relationship of `followerId` to `followeeId` afterwards: "follows", "requested" or "none".
    std::string follow(const std::string& followerId, const std::string& followeeId);
    void unfollow(const std::string& followerId, const std::string& followeeId);
    bool acceptFollowRequest(const std::string& followerId, const std::string& followeeId);

    // The requests of the last run; still readable after stop().
    std::vector<RequestRecord> requestLog() const;
    void clearRequestLog();
    int maxConcurrentRequests(const std::string& pathPattern) const;

    int addFault(const Fault& fault);
    void removeFault(int id);
    void clearFaults();
    // Lets the requests that a held fault keeps waiting go on, and those it takes later.
    void releaseFault(int id);

    void setImageOverride(const std::string& path, const ImageOverride& answer);  // path as "/media/…"
    void clearImageOverrides();

    void setClockOffset(std::chrono::seconds offset);
    std::int64_t nowSeconds() const;
    void setRateLimit(int requestsPerHour);  // per token; 0 turns the limit off

    // The Mastodon-compatible dialects' test controls (std::logic_error on a v1 service). The state
    // names the data set's tricky cases by their ids in the dialect; user ids are the service's own.
    nlohmann::json mastodonState() const;
    std::string mastodonAccountId(const std::string& userId) const;
    std::string mastodonStatusId(const std::string& mediaId);
    void setMastodonRateLimit(int limit, int windowSeconds);
    // The home feed answers 206 for this long, from now.
    void rebuildHomeFeed(std::chrono::milliseconds duration);
    // A post `age` old that reaches the service now: the newest id, an older date. Returns its id.
    std::string addLatePost(const std::string& userId, std::chrono::seconds age, const std::string& caption = {});
    std::string boost(const std::string& boosterUserId, const std::string& statusId);

    // Test images: a generated JPEG of the given size, and a PNG that declares a size it does not hold.
    static std::string jpegImage(int width, int height, std::uint64_t key = 1);
    static std::string pngWithOversizedHeader(int width, int height);

    class Impl;

private:
    Impl& running() const;  // throws std::logic_error when the service is not running
    Impl& started() const;  // the request log stays readable after stop()
    std::unique_ptr<Impl> impl_;
};

}  // namespace halvane::photoservice
