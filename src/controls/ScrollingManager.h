#pragma once

namespace halvane {

// Whether a list is being scrolled, app-wide: renderers ignore taps during a scroll of the main
// list, and a list does not start scrolling while another one scrolls.
class ScrollingManager {
public:
    static inline bool isMainListScrolling = false;
    static inline bool isSmallListScrolling = false;

    static bool isScrolling() { return isMainListScrolling || isSmallListScrolling; }
};

}  // namespace halvane
