/*
 * Gives calendar time from one replaceable source shared by the process, or from the system clock
 * while that source is empty.
 */
#include "model/WallClock.h"

#include <chrono>

namespace halvane {
namespace {

WallClock::Source& source() {
    static WallClock::Source current;
    return current;
}

}  // namespace

double WallClock::now() {
    if (const auto& custom = source()) return custom();
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Qualified because the parameter hides the function.
void WallClock::setSource(Source source) { halvane::source() = std::move(source); }

}  // namespace halvane
