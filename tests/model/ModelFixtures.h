/*
 * Supplies the sample data for the model tests in three shapes: service JSON, a ready Photo, and
 * the text of a damaged user store. The first and last have to go through the readers, while the
 * Photo is filled in directly and so does not depend on them. Ids are worked into the image names,
 * which keeps the images of photos with different ids apart.
 */
#pragma once

#include "model/Photo.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace halvane::test {

// A well-formed media object of the service, a still photo unless `type` says otherwise.
inline nlohmann::json mediaObject(const std::string& id, double createdSeconds, const std::string& type = "image") {
    const std::string base = "http://img.test/" + id;
    // The creation time is cut to whole seconds and sent as text. The first comment's time is a
    // text too but the second's is a number, so a reader has to accept both forms.
    nlohmann::json media = {
        {"id", id},
        {"type", type},
        {"user", {{"id", "42"}, {"username", "anna"}, {"profile_picture", "http://img.test/anna.jpg"}}},
        {"created_time", std::to_string(static_cast<long long>(createdSeconds))},
        {"caption", {{"text", "At #Sea with @Bob"}}},
        {"link", "http://photos.test/p/" + id},
        {"likes", {{"count", 7}}},
        {"comments",
         {{"count", 2},
          {"data",
           {{{"id", "c1"}, {"created_time", "1400000100"}, {"text", "Hi @anna #wow"},
             {"from", {{"username", "bob"}, {"full_name", "Bob B"}, {"id", "7"}, {"profile_picture", "http://img.test/bob.jpg"}}}},
            {{"id", "c2"}, {"created_time", 1400000200}, {"text", "second"},
             {"from", {{"username", "cid"}, {"full_name", "Cid"}, {"id", "8"}, {"profile_picture", ""}}}}}}}},
        {"user_has_liked", true},
        {"images",
         {{"thumbnail", {{"url", base + "_t.jpg"}, {"width", 150}, {"height", 150}}},
          {"low_resolution", {{"url", base + "_l.jpg"}, {"width", 306}, {"height", 306}}},
          {"standard_resolution", {{"url", base + "_s.jpg"}, {"width", 612}, {"height", 612}}}}}};
    // A video keeps its three still images and gains one video entry beside them.
    if (type == "video")
        media["videos"] = {{"standard_resolution", {{"url", base + ".mp4"}, {"width", 640}, {"height", 640}}}};
    return media;
}

// The time is stored exactly as given, with no conversion, so callers must pass it in the unit
// that Photo::createdTime uses.
inline std::shared_ptr<Photo> photoAt(const std::string& id, double createdTime) {
    auto photo = std::make_shared<Photo>();
    photo->id = id;
    photo->createdTime = createdTime;
    const std::string base = "http://img.test/" + id;
    photo->thumbnail = PhotoImage{base + "_t.jpg", 150, 150};
    photo->lowResolution = PhotoImage{base + "_l.jpg", 306, 306};
    photo->standardResolution = PhotoImage{base + "_s.jpg", 612, 612};
    return photo;
}

// Stored users as a damaged or hand-edited store might hold them.
inline std::string damagedUsersRecordText() {
    // Usable members sit next to broken ones in the same record, which shows that a bad value
    // costs only itself. Entries without an id appear at both levels, among the users and among
    // the photos.
    return R"([
        {"userID":"1","userName":"anna","firstName":null,"lastName":5,"bio":null,"wasLoaded":"true",
         "photos":[{"id":"1_1","createdTime":"1400000000000","likeCount":"4","thumbnail":null,
                    "lowResolution":{"url":"http://x/l.jpg","width":"306"},"isVideo":true},
                   {"createdTime":1},null,"photo",{"id":2,"createdTime":null}]},
        {"userName":"no id"},
        {"userID":3,"photos":null},
        null, 7, "user"])";
}

}  // namespace halvane::test
