/*
 * Fills a comment from either of two JSON shapes, the service's nested one or the flat local
 * record, and writes the local one back. Mentions are not stored: both readers rebuild them from
 * the text.
 */
#include "model/Comment.h"

#include "model/SafeJson.h"

namespace halvane {

void Comment::loadInstagramJSON(const nlohmann::json& commentData) {
    id = safejson::text(commentData, "id");
    // The service counts in seconds and the field in milliseconds, so 1400000000 becomes
    // 1400000000000.
    createdTime = safejson::number(commentData, "created_time") * 1000;
    text = safejson::text(commentData, "text");
    const nlohmann::json& from = safejson::object(commentData, "from");
    senderUserName = safejson::text(from, "username");
    senderFullName = safejson::text(from, "full_name");
    senderID = safejson::text(from, "id");
    senderProfilePictureURL = safejson::text(from, "profile_picture");
    usersAndTags.load(text);
}

void Comment::fromJSON(const nlohmann::json& json) {
    id = safejson::text(json, "id");
    // The record already holds milliseconds, so scaling here would multiply the time by 1000 on
    // every save and reload.
    createdTime = safejson::number(json, "createdTime");
    text = safejson::text(json, "text");
    senderUserName = safejson::text(json, "senderUserName");
    senderFullName = safejson::text(json, "senderFullName");
    senderID = safejson::text(json, "senderID");
    senderProfilePictureURL = safejson::text(json, "senderProfilePictureURL");
    usersAndTags.load(text);
}

nlohmann::json Comment::toJSON() const {
    return {{"id", id},
            {"createdTime", createdTime},
            {"text", text},
            {"senderUserName", senderUserName},
            {"senderFullName", senderFullName},
            {"senderID", senderID},
            {"senderProfilePictureURL", senderProfilePictureURL}};
}

}  // namespace halvane
