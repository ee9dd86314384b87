/*
 * Searches for the font size at which wrapped text fits a height, and remembers recent answers. A
 * request first scans the cache; on a miss, each size tried is laid out and stacked, and its total
 * height narrows the search. The winning layout goes to the front of the list and is shared with
 * the caller.
 */
#include "graphics/TextFitter.h"

#include "runtime/core/AppContext.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace halvane {

TextFitter& TextFitter::shared() { return runtime::AppContext::current().get<TextFitter>(); }

void TextFitter::stackLines(const runtime::TextLayout& layout, std::vector<runtime::Point>& origins, int& totalHeight) {
    origins.clear();
    totalHeight = 0;
    double y = 0;
    for (const auto& line : layout.lines()) {
        // Truncating at each line keeps baselines on whole units: with heights of 10.6, a baseline
        // at 8 is followed by 18, then 28.
        y = origins.empty() ? std::trunc(line.ascent) : std::trunc(y + line.height);
        origins.push_back({0, y});
        totalHeight = static_cast<int>(totalHeight + line.height);
    }
}

std::shared_ptr<TextFitter::Fitted> TextFitter::layOut(std::string_view text, runtime::TextFormat format, int maxWidth,
                                                        int size) {
    format.size = size;
    ++layoutsMade_;
    auto fitted = std::make_shared<Fitted>(Fitted{size, runtime::TextLayout(text, format, maxWidth), {}, 0});
    stackLines(fitted->layout, fitted->origins, fitted->totalHeight);
    return fitted;
}

std::shared_ptr<const TextFitter::Fitted> TextFitter::fit(std::string_view text, const runtime::TextFormat& format,
                                                           int maxWidth, int maxHeight, int fullSize) {
    fullSize = std::max(1, fullSize);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // The key leaves out format.size, since the search starts from fullSize and ignores it.
        if (it->maxWidth == maxWidth && it->maxHeight == maxHeight && it->fullSize == fullSize &&
            it->text == text && it->format.font == format.font && it->format.color == format.color &&
            it->format.bold == format.bold && it->format.align == format.align && it->format.leading == format.leading) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().fitted;
        }
    }

    // Layouts made during this search, by size, so asking again for a measured size costs nothing.
    std::map<int, std::shared_ptr<Fitted>> tried;
    auto attempt = [&](int size) -> const Fitted& {
        auto& slot = tried[size];
        if (!slot) slot = layOut(text, format, maxWidth, size);
        return *slot;
    };
    auto fits = [&](int size) { return attempt(size).totalHeight <= maxHeight; };

    int best = 1;  // the shrink stops at 1 whether or not it fits
    if (fits(fullSize)) {
        best = fullSize;
    } else if (fullSize > 1) {
        // Known: `failing` overflows; `fitting` fits (0: none known yet).
        int fitting = 0;
        int failing = fullSize;
        // Once text wraps, its height grows about with the square of the size: each guess comes
        // from the last measured height, and lands next to the boundary in a step or two. Guesses
        // that stop closing in give way to bisection.
        int measured = fullSize;
        for (int step = 0; failing - fitting > 1; ++step) {
            int guess = (fitting + failing) / 2;
            const int height = attempt(measured).totalHeight;
            if (step < 4 && height > 0) {
                // With size 40 measuring 400 high against a limit of 100, the guess is 40 *
                // sqrt(0.25) = 20. A negative limit counts as 0, which keeps the root defined.
                guess = static_cast<int>(std::floor(measured * std::sqrt(double(std::max(0, maxHeight)) / height)));
                // Staying strictly between the bounds makes every step shrink the interval, so the
                // loop ends.
                guess = std::clamp(guess, fitting + 1, failing - 1);
            }
            if (fits(guess)) {
                fitting = guess;
            } else {
                failing = guess;
            }
            measured = guess;
        }
        // If no size fitted, fitting is still 0 and size 1 is used.
        best = std::max(1, fitting);
    }

    attempt(best);
    std::shared_ptr<const Fitted> result = tried[best];
    entries_.push_front({std::string(text), format, maxWidth, maxHeight, fullSize, result});
    // Drops the least recently used entry; callers that hold its layout keep it alive.
    if (entries_.size() > CACHE_CAPACITY) entries_.pop_back();
    return result;
}

}  // namespace halvane
