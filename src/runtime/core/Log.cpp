/*
 * Sends each message to the installed sink or, without one, to standard error; one mutex guards
 * the sink and keeps lines whole.
 */
#include "runtime/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace halvane::runtime::log {
namespace {

std::mutex sinkMutex;
Sink currentSink = nullptr;
void* sinkContext = nullptr;

bool debugFromEnvironment() {
    const char* value = std::getenv("HALVANE_DEBUG");
    // Only the first character counts: unset, empty or "0..." means off.
    return value && *value && *value != '0';
}
std::atomic<bool> debugEnabled{debugFromEnvironment()};

const char* prefix(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "";
}

}  // namespace

void write(Level level, std::string_view message) {
    std::lock_guard lock(sinkMutex);
    if (currentSink) {
        // Runs under the lock, so a sink must not log or call setSink(). It also gets debug lines
        // while debug output is disabled.
        currentSink(level, message, sinkContext);
        return;
    }
    if (level == Level::Debug && !debugEnabled) return;
    std::fprintf(stderr, "halvane %s: %.*s\n", prefix(level), static_cast<int>(message.size()), message.data());
}

void setSink(Sink sink, void* context) {
    std::lock_guard lock(sinkMutex);
    currentSink = sink;
    sinkContext = context;
}

void setDebugEnabled(bool enabled) { debugEnabled = enabled; }

}  // namespace halvane::runtime::log
