#pragma once

#include "photoservice/MediaHost.h"
#include "photoservice/ServiceContext.h"
#include "photoservice/mastodon/Entities.h"
#include "photoservice/mastodon/Identifiers.h"
#include "photoservice/mastodon/Timeline.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <variant>

namespace halvane::photoservice::mastodon {

using SqlValue = std::variant<std::int64_t, std::string>;

// An answer that is not a success: {"error": message}, or nothing at all where Pixelfed sends nothing.
struct ApiFailure {
    int status;
    std::string message;
    bool emptyBody = false;
};

// The Mastodon-compatible client API (and its Pixelfed flavour) over the photo service's store:
// /api/v1, /api/v2, the OAuth pages and /system/ media.
class MastodonApi {
public:
    MastodonApi(ServiceContext& context, MediaHost& media, bool pixelfed);
    ~MastodonApi();

    bool handles(const std::string& path) const;
    void handle(const httplib::Request& request, httplib::Response& response);
    void admin(const httplib::Request& request, httplib::Response& response);  // /admin/mastodon/…

    // Test controls, shared with the admin routes.
    nlohmann::json state();
    void setRateLimit(int limit, int windowSeconds);
    void rebuildHomeFeed(std::chrono::milliseconds duration);
    std::string accountId(std::int64_t user) const { return accounts_.idOf(user); }
    std::string statusIdOfMedia(std::int64_t mediaSeq);
    std::string addLatePost(std::int64_t user, std::int64_t ageSeconds, const std::string& caption);
    std::string boost(std::int64_t booster, const std::string& statusId);
    nlohmann::json statusJson(const std::string& statusId, std::int64_t viewer);

private:
    struct Call;
    struct Paging;
    struct Page;
    struct FeedState {
        bool known = false;
        std::set<std::int64_t> follows;  // the follows the feed was built from
        std::chrono::steady_clock::time_point rebuildStarted;
        bool rebuilding = false;
    };
    struct Bucket {
        int used = 0;
        double resetAt = 0;  // seconds since the epoch, on the service's clock
    };
    struct Grant {
        std::string clientId, redirectUri, scope, challenge;
        std::int64_t user = 0;
        std::int64_t expires = 0;
    };

    nlohmann::json route(Call& call);
    nlohmann::json accountsRoute(Call& call);
    nlohmann::json statusesRoute(Call& call);
    nlohmann::json following(Call& call, const UserRow& user);
    nlohmann::json accountStatuses(Call& call, const UserRow& user);
    nlohmann::json homeTimeline(Call& call);
    nlohmann::json tagTimeline(Call& call, const std::string& tag);
    nlohmann::json tag(Call& call, const std::string& tag);
    nlohmann::json relationships(Call& call);
    nlohmann::json changeFollow(Call& call, const UserRow& user, bool follow);
    nlohmann::json search(Call& call);
    nlohmann::json lookup(Call& call);
    nlohmann::json context(Call& call, const Entry& entry);
    nlohmann::json favourite(Call& call, const Entry& entry, bool on);
    nlohmann::json instance(Call& call);
    nlohmann::json registerApp(Call& call);

    Paging paging(Call& call, int fallback, int maximum);
    // A page of entries that pass `filter` (SQL over m_entries as e, with `binds`), newest first, with
    // its Link header unless `links` is false; `floorOrd` is the oldest entry that can be reached.
    nlohmann::json entryPage(Call& call, const std::string& filter, const std::vector<SqlValue>& binds,
                             const Paging& paging, std::int64_t floorOrd, bool links);
    void setLinks(Call& call, const std::string& older, const std::string& newer, const char* olderParam,
                  const char* newerParam);
    std::string pageUrl(Call& call, const std::pair<std::string, std::string>& cursor) const;
    UserRow accountOf(Call& call, const std::string& id);
    Entry entryOf(Call& call, const std::string& id);
    std::int64_t requireViewer(Call& call);
    std::set<std::int64_t> followSet(std::int64_t viewer);

    // OAuth and its pages.
    void oauth(const httplib::Request& request, httplib::Response& response);
    void authorize(const httplib::Request& request, httplib::Response& response);
    void signIn(const httplib::Request& request, httplib::Response& response);
    void token(const httplib::Request& request, httplib::Response& response);
    void revoke(const httplib::Request& request, httplib::Response& response);
    std::string issueToken(std::int64_t user, const std::string& clientId, nlohmann::json& answer);
    std::optional<std::int64_t> sessionUser(const httplib::Request& request);
    bool checkApp(const std::string& clientId, const std::string& secret);
    std::vector<std::string> redirectUris(const std::string& clientId);

    void media(const httplib::Request& request, httplib::Response& response);
    bool takeRateBudget(const std::string& key, httplib::Response& response);

    ServiceContext& context_;
    MediaHost& mediaHost_;
    bool pixelfed_;
    std::unique_ptr<Timeline> timeline_;
    AccountIds accounts_;

    std::mutex mutex_;  // guards what follows
    std::map<std::int64_t, FeedState> feeds_;
    std::chrono::steady_clock::time_point forcedRebuildUntil_;
    std::map<std::string, Bucket> buckets_;
    int rateLimit_;
    int rateWindow_;
    std::map<std::string, Grant> grants_;          // hashed code → grant
    std::map<std::string, std::string> usedCodes_;  // hashed code → hashed token it gave
    std::map<std::string, std::int64_t> sessions_;  // hashed session id → user
};

}  // namespace halvane::photoservice::mastodon
