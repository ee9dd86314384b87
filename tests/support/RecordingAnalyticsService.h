#pragma once

#include "runtime/system/AnalyticsService.h"

#include <optional>
#include <string>
#include <vector>

namespace halvane::test {

// Keeps every call, in order, for tests that pose as a phone.
class RecordingAnalyticsService final : public runtime::AnalyticsService {
public:
    struct Call {
        std::string operation;  // "configure", "startSession", "logEvent", ...
        std::string name;       // event name or error id
        Properties properties;  // logEvent; logError puts the message under "message"
    };

    void configure(const Configuration& configuration) override;
    void startSession() override;
    void stopSession() override;
    void logEvent(std::string_view eventName, const Properties& properties) override;
    void logError(std::string_view errorID, std::string_view message) override;
    void startTimedEvent(std::string_view eventName) override;
    void stopTimedEvent(std::string_view eventName) override;

    std::vector<Call> calls;
    std::optional<Configuration> configuration;

    // The logged events of that name, oldest first.
    std::vector<Properties> events(std::string_view eventName) const;
};

}  // namespace halvane::test
