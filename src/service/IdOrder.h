#pragma once

#include <string_view>

// The orders in which services number their posts, newest first: true when `a` is the newer.
namespace halvane::idorder {

// Ids that begin with a decimal number ("10_1", "9_1"): the longer run of leading digits is the
// newer; runs of one length compare as texts.
bool newerByLeadingDigits(std::string_view a, std::string_view b);
// Decimal ids of any length ("110…" above "99…"): the longer is the newer, then as texts.
bool newerByLength(std::string_view a, std::string_view b);

}  // namespace halvane::idorder
