#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvane {

// Where the next page starts. Only the back end that made it reads `opaque`; `identity` is equal for
// two cursors of one page and holds no secret, so a caller can tell a page it has read already.
struct Cursor {
    std::string opaque;
    std::string identity;

    bool operator==(const Cursor&) const = default;
};

// One page of a list, newest first, and where the older ones continue; none at the end.
template <class T>
struct Page {
    std::vector<T> items;
    std::optional<Cursor> older;
    bool partial = false;  // the service sent only part (a feed it is rebuilding)
};

}  // namespace halvane
