#pragma once

#include <string>

namespace halvane {

// The relative text shown under captions and comments ("3 days ago").
class TimeDifferenceStringFormatter {
public:
    // `time` in milliseconds since 1970-01-01 00:00 UTC, measured against WallClock::now().
    static std::string toString(double time);
    // The same against a given current time. A time later than `now` (the device's clock and the
    // service's disagree) reads as "0 seconds ago": it is as fresh as a post can be.
    static std::string toString(double time, double now);
};

}  // namespace halvane
