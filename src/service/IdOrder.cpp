/*
 * Counts digits before comparing texts, because plain text order would put "9" above "10"; equal
 * ids are not newer either way, as sorting requires.
 */
#include "service/IdOrder.h"

namespace halvane::idorder {

namespace {

std::size_t leadingDigits(std::string_view id) {
    std::size_t count = 0;
    while (count < id.size() && id[count] >= '0' && id[count] <= '9') ++count;
    return count;
}

}  // namespace

bool newerByLeadingDigits(std::string_view a, std::string_view b) {
    const std::size_t digitsA = leadingDigits(a), digitsB = leadingDigits(b);
    // "10_1" has two leading digits and "9_1" one, so the first is newer.
    if (digitsA != digitsB) return digitsA > digitsB;
    return a > b;
}

bool newerByLength(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() > b.size();
    return a > b;
}

}  // namespace halvane::idorder
