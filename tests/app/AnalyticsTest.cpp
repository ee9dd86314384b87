/*
 * Checks that calls on the Analytics singleton reach an injected service on phones and go nowhere
 * on a desktop. Each test sets up process-wide state, the platform in Constants and the service in
 * Analytics, and the recording service shows what was forwarded. The usual order is platform
 * first, singleton second; one test reverses it. TearDown resets both, so no test inherits the
 * platform or service of the one before.
 */
#include "app/Analytics.h"

#include "app/Constants.h"
#include "support/RecordingAnalyticsService.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

class AnalyticsTest : public testing::Test {
protected:
    void TearDown() override {
        Analytics::resetInstance();
        Constants::reset();
    }
    void start(std::string_view manufacturer) {
        Constants::init(manufacturer);
        Analytics::initInstance(service);
    }
    std::shared_ptr<test::RecordingAnalyticsService> service = std::make_shared<test::RecordingAnalyticsService>();
};

TEST_F(AnalyticsTest, DesktopSendsNothing) {
    start("Linux");
    auto& analytics = Analytics::instance();
    analytics.startSession();
    analytics.logEvent("Error", {{"ErrorMessage", "boom"}});
    analytics.logError("id", "message");
    analytics.startTimedEvent("t");
    analytics.stopTimedEvent("t");
    analytics.stopSession();
    EXPECT_TRUE(service->calls.empty());
}

TEST_F(AnalyticsTest, PhonesConfigureWithTheSettingsAndForwardEveryCall) {
    for (std::string_view platform : {"Android", "iOS"}) {
        SCOPED_TRACE(platform);
        // A fresh recorder for each platform, because the indexes below count from an empty list.
        // The second pass initialises Analytics again without a reset, so it also relies on the
        // new service replacing the old one.
        service = std::make_shared<test::RecordingAnalyticsService>();
        start(platform);
        ASSERT_TRUE(service->configuration);
        EXPECT_EQ(service->configuration->androidAPIKey, "HALVANEANDROIDKEY001");
        EXPECT_EQ(service->configuration->iosAPIKey, "HALVANEIOSKEY0000001");
        EXPECT_EQ(service->configuration->appVersion, "1.0.0");
        EXPECT_TRUE(service->configuration->crashReportingEnabled);

        auto& analytics = Analytics::instance();
        analytics.startSession();
        analytics.logEvent("SessionSummary1", {{"Count", 3}, {"New", true}, {"Name", std::string("x")}});
        analytics.stopSession();
        // Three calls leave four records: the configuration takes index 0, startSession 1, the
        // event 2 and stopSession 3.
        ASSERT_EQ(service->calls.size(), 4u);
        EXPECT_EQ(service->calls[1].operation, "startSession");
        EXPECT_EQ(service->calls[3].operation, "stopSession");
        const auto events = service->events("SessionSummary1");
        ASSERT_EQ(events.size(), 1u);
        // Property values reach the service as text, whatever their type: the number 3 becomes "3"
        // and true becomes "true".
        EXPECT_EQ(events[0], (runtime::AnalyticsService::Properties{{"Count", "3"}, {"New", "true"}, {"Name", "x"}}));
    }
}

// The app creates the wrapper before it reads the platform.
TEST_F(AnalyticsTest, PlatformDetectedAfterCreationStillConfiguresOnce) {
    Analytics::initInstance(service);
    // Configuration waits until a platform is known. Two calls then leave three records, so it ran
    // once, ahead of the first of them.
    EXPECT_FALSE(service->configuration);
    Constants::init("Android");
    Analytics::instance().startSession();
    Analytics::instance().stopSession();
    ASSERT_EQ(service->calls.size(), 3u);
    EXPECT_EQ(service->calls[0].operation, "configure");
}

TEST_F(AnalyticsTest, NoServiceIsHarmlessOnAPhone) {
    Constants::init("Android");
    Analytics::initInstance();
    EXPECT_NO_THROW(Analytics::instance().logEvent("Error"));
}

}  // namespace
}  // namespace halvane
