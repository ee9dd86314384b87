// The service's answers: decoded as the API loader decodes them, read by the v1 adapter into the typed
// records and mapped to every record the app builds from them, copied and encoded again.
#include "FuzzInput.h"

#include "model/Comment.h"
#include "model/Photo.h"
#include "model/PhotoStream.h"
#include "service/SafeJson.h"
#include "model/User.h"
#include "runtime/net/BoundedJson.h"
#include "service/v1/WireRecords.h"

namespace {

void mapRecord(const nlohmann::json& record) {
    halvane::Photo photo;
    photo.load(halvane::v1::postFrom(record));
    photo.loadChangingData(halvane::v1::postFrom(record));
    (void)halvane::safejson::dump(photo.toJSON());
    halvane::User user;
    user.loadUserBasicData(halvane::v1::accountFrom(record));
    user.readFollowState(halvane::v1::relationshipFrom(record));
    halvane::Comment comment;
    comment.load(halvane::v1::commentFrom(record));
    (void)halvane::Photo::fromLocalRecord(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = halvane::fuzz::text(data, size);
    for (const nlohmann::json& answer : {halvane::runtime::parseBoundedJson(input), halvane::safejson::parse(input)}) {
        if (answer.is_discarded()) continue;
        const nlohmann::json copy = answer;
        halvane::fuzz::require(copy == answer, "a decoded answer equals its copy");
        (void)halvane::safejson::dump(answer);
        const auto& payload = halvane::safejson::member(answer, "data") ? answer["data"] : answer;
        mapRecord(payload);
        if (payload.is_array())
            for (const auto& record : payload) mapRecord(record);
        halvane::User stream;
        stream.loadPhotosFromPosts(halvane::v1::postsFrom(answer));
    }
    return 0;
}
