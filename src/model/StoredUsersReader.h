#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace halvane {

class User;

// Builds the persisted users straight from their JSON text, without an intermediate document: the
// start-up restore of hundreds of users must stay well within a frame budget. Reads exactly what
// User::usersFromJSON reads from the decoded text; a text that does not decode strictly is handed
// to the lenient decoder and read that way.
class StoredUsersReader {
public:
    static std::vector<std::shared_ptr<User>> read(std::string_view text);
};

}  // namespace halvane
