/*
 * Reads calendar time from a replaceable source kept in the current AppContext, falling back to
 * the system clock while that source is empty.
 */
#include "model/WallClock.h"

#include "runtime/core/AppContext.h"

#include <chrono>

namespace halvane {
namespace {

struct WallClockSource {
    WallClock::Source source;
};

WallClock::Source& source() { return runtime::AppContext::current().get<WallClockSource>().source; }

}  // namespace

double WallClock::now() {
    if (const auto& custom = source()) return custom();
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// The parameter hides the function of the same name, hence the qualified call.
void WallClock::setSource(Source source) { halvane::source() = std::move(source); }

}  // namespace halvane
