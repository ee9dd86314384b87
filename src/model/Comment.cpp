/*
 * Fills a comment from a service reply or a locally stored record, and writes it back as JSON
 * under the same keys that fromJSON reads.
 */
#include "model/Comment.h"

#include "service/SafeJson.h"

namespace halvane {

void Comment::load(const PostRecord& reply) {
    id = reply.id;
    createdTime = reply.createdMs;
    text = reply.text;
    senderUserName = reply.author.userName;
    senderFullName = reply.author.displayName;
    senderID = reply.author.id;
    senderProfilePictureURL = reply.author.avatarURL;
    // Derived from the text, so this has to follow the assignment of text.
    usersAndTags.load(text);
}

void Comment::fromJSON(const nlohmann::json& json) {
    id = safejson::text(json, "id");
    createdTime = safejson::number(json, "createdTime");
    text = safejson::text(json, "text");
    senderUserName = safejson::text(json, "senderUserName");
    senderFullName = safejson::text(json, "senderFullName");
    senderID = safejson::text(json, "senderID");
    senderProfilePictureURL = safejson::text(json, "senderProfilePictureURL");
    usersAndTags.load(text);
}

// The mentions are left out because fromJSON works them out again from the text; a new stored
// field needs a line in both methods.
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
