// The stored users: the fast reader must read exactly what the lenient record readers read, and
// what it writes must read back the same.
#include "FuzzInput.h"

#include "service/SafeJson.h"
#include "model/StoredUsersReader.h"
#include "model/User.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using halvane::User;
    const auto input = halvane::fuzz::text(data, size);
    const auto fast = halvane::StoredUsersReader::read(input);
    const auto lenient = User::usersFromJSON(halvane::safejson::parse(input));
    halvane::fuzz::require(User::usersToJSON(fast) == User::usersToJSON(lenient), "both readers read the same users");
    const auto again = halvane::StoredUsersReader::read(User::usersToJSONText(fast));
    halvane::fuzz::require(User::usersToJSON(again) == User::usersToJSON(fast), "written users read back the same");
    return 0;
}
