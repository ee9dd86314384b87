/*
 * Picks the tags and user names out of a text. load() lowers the text once and scans the copy
 * twice, for '#' and then for '@', cutting a candidate after each sign and adding it if the list
 * lacks it. The candidates are views into that copy, so the lists store strings of their own.
 */
#include "model/UsersAndTags.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace halvane {
namespace {

std::string lowerCase(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // g_utf8_strdown needs valid UTF-8. Invalid text takes the ASCII path below, which leaves
    // bytes from 0x80 up unchanged.
    if (!ascii && g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::unique_ptr<gchar, decltype(&g_free)> lowered(
            g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
        return lowered.get();
    }
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// Characters, not bytes: "#é" is one character long.
std::size_t characterCount(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 counts,
    // A9 & C0 is 80 and does not, which makes one.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Service user names hold dots, but a dot that ends a mention ends the sentence: "thanks @bob." names "bob".
constexpr char DOT = '.';
constexpr std::string_view USERNAME_CHARACTERS_AND_DOT = "abcdefghijklmnopqrstuvwxyz0123456789-_.";
// Breaks the build if the two alphabets drift apart.
static_assert(USERNAME_CHARACTERS_AND_DOT.substr(0, UsersAndTags::VALID_USERNAME_CHARACTERS.size()) ==
              UsersAndTags::VALID_USERNAME_CHARACTERS);

// The user name at the start of `text`: a run of user-name characters with dots only inside it.
std::string_view userNameAt(std::string_view text) {
    if (!text.empty() && text.front() == DOT) return {};
    // With no foreign character the search gives npos and the whole text is taken. "bob.lee. hi"
    // yields "bob.lee." here and "bob.lee" after the trimming.
    std::string_view name = text.substr(0, text.find_first_not_of(USERNAME_CHARACTERS_AND_DOT));
    while (!name.empty() && name.back() == DOT) name.remove_suffix(1);
    return name;
}

void appendDistinct(std::vector<std::string>& list, std::string_view item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}

}  // namespace

void UsersAndTags::load(std::string_view text) {
    const std::string lowered = lowerCase(text);
    const std::string_view view = lowered;

    tags.clear();
    // Goes on right behind the sign, not behind the candidate: in "##ab" the first '#' yields an
    // empty candidate and the second yields "ab".
    for (std::size_t at = view.find('#'); at != std::string_view::npos; at = view.find('#', at + 1)) {
        const std::string_view rest = view.substr(at + 1);
        const std::string_view candidate = rest.substr(0, rest.find_first_of(TAG_END_CHARACTERS));
        if (characterCount(candidate) >= 2) appendDistinct(tags, candidate);
    }
    tagsLength = static_cast<int>(tags.size());

    userNames.clear();
    for (std::size_t at = view.find('@'); at != std::string_view::npos; at = view.find('@', at + 1)) {
        const std::string_view rest = view.substr(at + 1);
        const std::string_view candidate = userNameAt(rest);
        if (!candidate.empty()) appendDistinct(userNames, candidate);
    }
    userNamesLength = static_cast<int>(userNames.size());
}

}  // namespace halvane
