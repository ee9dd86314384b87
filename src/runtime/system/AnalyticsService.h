#pragma once

#include <map>
#include <string>
#include <string_view>

namespace halvane::runtime {

// The usage-analytics service of the platform. Desktop builds have none; tests install a recording
// one. Property values arrive in their text form.
class AnalyticsService {
public:
    struct Configuration {
        std::string androidAPIKey;
        std::string iosAPIKey;
        std::string appVersion;
        bool crashReportingEnabled = false;
    };
    using Properties = std::map<std::string, std::string>;

    virtual ~AnalyticsService() = default;

    virtual void configure(const Configuration& configuration) = 0;
    virtual void startSession() = 0;
    virtual void stopSession() = 0;
    virtual void logEvent(std::string_view eventName, const Properties& properties) = 0;
    virtual void logError(std::string_view errorID, std::string_view message) = 0;
    virtual void startTimedEvent(std::string_view eventName) = 0;
    virtual void stopTimedEvent(std::string_view eventName) = 0;
};

}  // namespace halvane::runtime
