/*
 * Declares the handler that turns API requests into JSON responses. Callers use handle for a whole
 * request, or mediaJson for the JSON of one post; the private methods split the work into routing,
 * lookup and shaping. State belonging to one request lives in Call, so the object itself holds
 * just a reference to the shared context.
 */
#pragma once

#include "photoservice/ServiceContext.h"

#include <unordered_map>

namespace halvane::photoservice {

// The JSON API under /v1/.
class ApiHandler {
public:
    // The context is kept by reference and must outlive the handler.
    explicit ApiHandler(ServiceContext& context) : context_(context) {}
    void handle(const httplib::Request& request, httplib::Response& response);

    // Users met while one answer is built: a page names the same people many times.
    using UserCache = std::unordered_map<std::int64_t, std::optional<UserRow>>;

    // Shapes shared with the test controls.
    nlohmann::json mediaJson(const MediaRow& media, std::int64_t viewer, int commentLimit, UserCache& users);

private:
    // Defined in the source file, which keeps request details out of this header.
    struct Call;
    nlohmann::json route(Call& call);
    nlohmann::json userRoute(Call& call);
    nlohmann::json mediaRoute(Call& call);
    nlohmann::json tagRoute(Call& call);

    nlohmann::json selfOrUserDetails(Call& call, const UserRow& user);
    nlohmann::json follows(Call& call, const UserRow& user);
    nlohmann::json userMedia(Call& call, const UserRow& user);
    nlohmann::json feed(Call& call);
    nlohmann::json search(Call& call);
    nlohmann::json relationship(Call& call, const UserRow& user);
    nlohmann::json changeRelationship(Call& call, const UserRow& user);
    nlohmann::json postComment(Call& call, const MediaRow& media);
    nlohmann::json mediaPage(Call& call, std::vector<MediaRow> items, int limit, const std::string& path);

    UserRow resolveUser(Call& call, const std::string& segment);
    // Throws when the post is missing or closed to the viewer, so a returned row may be shown.
    MediaRow resolveMedia(Call& call, const std::string& segment);

    nlohmann::json userJson(const UserRow& user);
    nlohmann::json shortUserJson(const UserRow& user);
    nlohmann::json commentJson(const CommentRow& comment, UserCache& users);
    // The reference points into `users` and is valid as long as that entry exists.
    static const std::optional<UserRow>& cachedUser(Store& store, UserCache& users, std::int64_t id);
    std::string profilePictureUrl(std::int64_t userId) const;

    ServiceContext& context_;
};

}  // namespace halvane::photoservice
