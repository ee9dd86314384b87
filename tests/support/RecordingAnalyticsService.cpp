/*
 * Appends one entry to a single list for each analytics call, so a test can check the order across
 * sessions, events and errors afterwards.
 */
#include "support/RecordingAnalyticsService.h"

namespace halvane::test {

void RecordingAnalyticsService::configure(const Configuration& c) {
    configuration = c;
    calls.push_back({"configure", {}, {}});
}
void RecordingAnalyticsService::startSession() { calls.push_back({"startSession", {}, {}}); }
void RecordingAnalyticsService::stopSession() { calls.push_back({"stopSession", {}, {}}); }
void RecordingAnalyticsService::logEvent(std::string_view eventName, const Properties& properties) {
    // The name is copied into a string, since a view may not outlive the call that passed it.
    calls.push_back({"logEvent", std::string(eventName), properties});
}
void RecordingAnalyticsService::logError(std::string_view errorID, std::string_view message) {
    calls.push_back({"logError", std::string(errorID), {{"message", std::string(message)}}});
}
void RecordingAnalyticsService::startTimedEvent(std::string_view eventName) {
    calls.push_back({"startTimedEvent", std::string(eventName), {}});
}
void RecordingAnalyticsService::stopTimedEvent(std::string_view eventName) {
    calls.push_back({"stopTimedEvent", std::string(eventName), {}});
}

std::vector<RecordingAnalyticsService::Properties> RecordingAnalyticsService::events(std::string_view eventName) const {
    std::vector<Properties> found;
    for (const auto& call : calls)
        if (call.operation == "logEvent" && call.name == eventName) found.push_back(call.properties);
    return found;
}

}  // namespace halvane::test
