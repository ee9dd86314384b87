#pragma once

#include "service/Accounts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halvane {

// One user after the follow list is merged in: the user of that id kept (at its index in the users
// given), or a new one made from the follow.
struct MergedUser {
    std::optional<std::size_t> kept;
    std::size_t follow = 0;  // index in the follows given

    bool operator==(const MergedUser&) const = default;
};

// The users after the follow list: one for each account followed, ordered by id as text, character
// by character ("123" before "45"). A follow without an id names no account; of a repeated id
// (pages that shifted while being read) the first counts, or one account would make two strips. Of
// users of one id the first is kept; users no longer followed are dropped.
std::vector<MergedUser> mergeFollows(const std::vector<std::string>& userIDs, const std::vector<AccountRef>& follows);

}  // namespace halvane
