/*
 * Passes usage events on to a service held by one app-wide object that lives in the AppContext.
 * Each logging call first goes through supportedService(), which returns null without a service or
 * off Android and iOS, and the call then ends quietly. The same function configures the service
 * the first time it finds the platform supported, so configuration comes before any forwarded
 * call.
 */
#include "app/Analytics.h"

#include "app/Constants.h"
#include "runtime/core/AppContext.h"

#include <stdexcept>

namespace halvane {

Analytics& Analytics::instance() {
    auto* analytics = runtime::AppContext::current().find<Analytics>();
    if (!analytics) throw std::logic_error("Analytics::initInstance has not run");
    return *analytics;
}

void Analytics::initInstance(std::shared_ptr<runtime::AnalyticsService> service, AnalyticsSettings settings) {
    runtime::AppContext::current().set(std::make_shared<Analytics>(std::move(service), std::move(settings)));
}

void Analytics::resetInstance() { runtime::AppContext::current().erase<Analytics>(); }
bool Analytics::hasInstance() { return runtime::AppContext::current().find<Analytics>() != nullptr; }

Analytics::Analytics(std::shared_ptr<runtime::AnalyticsService> service, AnalyticsSettings settings)
    : service_(std::move(service)), settings_(std::move(settings)) {
    // Called for its side effect: it configures at once if the platform flags are already set. If
    // both are still false, configured_ stays false and a later call, such as startSession, does
    // it.
    supportedService();
}

runtime::AnalyticsService* Analytics::supportedService() {
    if (!service_ || !(Constants::isAndroid || Constants::isIOS)) return nullptr;
    // The app creates this before it detects the platform, so the service is configured on the first
    // call that finds the platform supported.
    if (!configured_) {
        // Set before the call, so configure is attempted at most once even if it throws.
        configured_ = true;
        service_->configure(
            {settings_.androidAPIKey, settings_.iosAPIKey, settings_.appVersion, settings_.iosCrashReporting});
    }
    return service_.get();
}

void Analytics::startSession() {
    if (auto* s = supportedService()) s->startSession();
}

void Analytics::stopSession() {
    if (auto* s = supportedService()) s->stopSession();
}

void Analytics::logEvent(std::string_view eventName, const AnalyticsProperties& properties) {
    auto* s = supportedService();
    if (!s) return;
    runtime::AnalyticsService::Properties texts;
    // The service takes texts only: a count of 3 goes out as "3", a Boolean as "true" or "false".
    for (const auto& [name, value] : properties) texts.emplace(name, value.text());
    s->logEvent(eventName, texts);
}

void Analytics::logError(std::string_view errorID, std::string_view message) {
    if (auto* s = supportedService()) s->logError(errorID, message);
}

void Analytics::startTimedEvent(std::string_view eventName) {
    if (auto* s = supportedService()) s->startTimedEvent(eventName);
}

void Analytics::stopTimedEvent(std::string_view eventName) {
    if (auto* s = supportedService()) s->stopTimedEvent(eventName);
}

}  // namespace halvane
