#pragma once

#include "model/UsersAndTags.h"
#include "service/Posts.h"

#include <nlohmann/json.hpp>

#include <string>

namespace halvane {

// One comment on a post, with the mentions of its text.
struct Comment {
    std::string id;
    double createdTime = 0;  // milliseconds since 1970-01-01 00:00 UTC
    std::string text;
    std::string senderUserName;
    std::string senderFullName;
    std::string senderID;
    std::string senderProfilePictureURL;
    UsersAndTags usersAndTags;

    // From a service's reply to a post.
    void load(const PostRecord& reply);
    void fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;
};

}  // namespace halvane
