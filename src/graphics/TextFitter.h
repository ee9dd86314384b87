#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/text/TextFormat.h"
#include "runtime/text/TextLayout.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

// Finds the largest font size, from a starting size down to 1, at which wrapped text stacks no
// higher than a maximum height: the size a one-unit-at-a-time shrink reaches, found with a few
// layouts instead of one per unit. Stacked height grows with the size, so the boundary is searched:
// the full size first (most texts fit), then a guess from the measured overflow, then bisection.
// The fitted layouts of the most recent texts are kept, so text shown again is not laid out again.
class TextFitter {
public:
    // One fitted text: its layout at the fitted size and where each line's baseline goes.
    struct Fitted {
        int size = 0;
        runtime::TextLayout layout;
        std::vector<runtime::Point> origins;
        int totalHeight = 0;  // the line heights added, truncated after each addition
    };

    static constexpr std::size_t CACHE_CAPACITY = 64;

    // The fitter of the event thread, one an app context.
    static TextFitter& shared();

    // `format.size` is ignored: the search starts at fullSize. Never null; size 1 when nothing fits.
    std::shared_ptr<const Fitted> fit(std::string_view text, const runtime::TextFormat& format, int maxWidth,
                                      int maxHeight, int fullSize);

    // Layouts made since construction (or the last reset), for the benchmarks and tests.
    std::uint64_t layoutsMade() const { return layoutsMade_; }
    void resetCounters() { layoutsMade_ = 0; }
    void clear() { entries_.clear(); }

    // The stacking the labels use: the first baseline at the first line's ascent, each next one a
    // line height further down, truncated.
    static void stackLines(const runtime::TextLayout& layout, std::vector<runtime::Point>& origins, int& totalHeight);

private:
    struct Entry {
        std::string text;
        runtime::TextFormat format;
        int maxWidth = 0;
        int maxHeight = 0;
        int fullSize = 0;
        std::shared_ptr<const Fitted> fitted;
    };

    std::shared_ptr<Fitted> layOut(std::string_view text, runtime::TextFormat format, int maxWidth, int size);

    // Most recently used first.
    std::list<Entry> entries_;
    std::uint64_t layoutsMade_ = 0;
};

}  // namespace halvane
