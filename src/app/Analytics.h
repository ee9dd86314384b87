#pragma once

#include "runtime/system/AnalyticsService.h"

#include <concepts>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace halvane {

// One property value of an analytics event: an integer, a Boolean or a text. The service receives
// its text form.
class AnalyticsValue {
public:
    AnalyticsValue(std::string text) : text_(std::move(text)) {}
    AnalyticsValue(std::string_view text) : text_(text) {}
    AnalyticsValue(const char* text) : text_(text) {}
    AnalyticsValue(bool value) : text_(value ? "true" : "false") {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    AnalyticsValue(T value) : text_(std::to_string(value)) {}

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

using AnalyticsProperties = std::map<std::string, AnalyticsValue>;

// Built into the app; handed to the analytics service when the instance is created.
struct AnalyticsSettings {
    std::string androidAPIKey = "HALVANEANDROIDKEY001";
    std::string iosAPIKey = "HALVANEIOSKEY0000001";
    std::string appVersion = "1.0.0";
    bool iosCrashReporting = true;
};

// The app's one gateway to the usage-analytics service. It forwards only on Android and iOS, where
// the service exists (Constants::isAndroid / isIOS); elsewhere every call does nothing.
class Analytics {
public:
    static Analytics& instance();
    // Read the platform flags (Constants::init) first. No service: nothing is ever sent.
    static void initInstance(std::shared_ptr<runtime::AnalyticsService> service = nullptr,
                             AnalyticsSettings settings = {});
    static void resetInstance();
    static bool hasInstance();

    Analytics(std::shared_ptr<runtime::AnalyticsService> service, AnalyticsSettings settings);

    void startSession();
    void stopSession();
    void logEvent(std::string_view eventName, const AnalyticsProperties& properties = {});
    void logError(std::string_view errorID, std::string_view message);
    void startTimedEvent(std::string_view eventName);
    void stopTimedEvent(std::string_view eventName);

    const AnalyticsSettings& settings() const { return settings_; }

private:
    // The service where this platform has one, else null.
    runtime::AnalyticsService* supportedService();

    std::shared_ptr<runtime::AnalyticsService> service_;
    AnalyticsSettings settings_;
    bool configured_ = false;
};

}  // namespace halvane
