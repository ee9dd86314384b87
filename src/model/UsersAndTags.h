#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvane {

// The user names ("@name") and tags ("#tag") mentioned in a caption or comment.
class UsersAndTags {
public:
    static constexpr std::string_view VALID_USERNAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyz0123456789-_";
    static constexpr std::string_view TAG_END_CHARACTERS = " .,?<>:;'\"/|[]{}()`~!@#$%^&*+=";

    // Distinct, lower case, in order of first mention.
    std::vector<std::string> userNames;
    int userNamesLength = 0;
    // Distinct, lower case, without "#", in order of first mention.
    std::vector<std::string> tags;
    int tagsLength = 0;

    // Replaces both lists with the mentions found in `text`.
    void load(std::string_view text);
};

}  // namespace halvane
