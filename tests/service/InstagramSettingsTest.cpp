#include "service/v1/InstagramSettings.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

TEST(InstagramSettingsTest, DefaultsNameTheStandInRegistration) {
    const auto settings = InstagramSettings::forBaseURL("http://127.0.0.1:4321/");
    EXPECT_EQ(settings.clientID, "8f14e45fceea167a5a36dedd4bea2543");
    EXPECT_EQ(settings.redirectURL, "https://halvane.example/oauth/callback");
    // The base ends in a slash and the path begins with one, yet the result has a single slash
    // between them.
    EXPECT_EQ(settings.apiURL("/v1/users/self/"), "http://127.0.0.1:4321/v1/users/self/");
    EXPECT_EQ(settings.webURL("/accounts/logout/"), "http://127.0.0.1:4321/accounts/logout/");
    EXPECT_FALSE(settings.validationError());
}

TEST(InstagramSettingsTest, HostsMustBeHttpsUnlessLoopback) {
    struct Case {
        const char* host;
        bool usable;
    };
    const Case cases[] = {
        {"https://api.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3", true},
        {"http://localhost:9", true},
        {"http://[::1]:9", true},
        {"http://[::ffff:127.0.0.1]:9", true},
        // Not literal loopback addresses: libcurl would ask DNS for them.
        {"http://127.0.0.999", false},
        {"http://127.1", false},
        {"http://127.0.0.01", false},
        {"http://127.0.0.1.", false},
        {"http://0x7f.0.0.1", false},
        {"http://[::2]", false},
        {"http://api.example.com", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://localhost.evil.example", false},
        {"ftp://127.0.0.1", false},
        {"api.example.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        auto settings = InstagramSettings::forBaseURL("https://ok.example");
        settings.apiHost = c.host;
        const auto error = settings.validationError();
        EXPECT_EQ(!error, c.usable);
        if (error) {
            // The message has to name the field, which shows that apiHost was rejected and not
            // some other setting.
            EXPECT_NE(error->find("API host"), std::string::npos);
        }
    }
    auto settings = InstagramSettings::forBaseURL("https://ok.example");
    settings.webHost = "http://web.example";
    ASSERT_TRUE(settings.validationError());
    EXPECT_NE(settings.validationError()->find("must use https://"), std::string::npos);
}

TEST(InstagramSettingsTest, ClientIDAndRedirectAreChecked) {
    auto settings = InstagramSettings::forBaseURL("https://ok.example");
    // In a query an & ends the parameter, so client_id=a&b would be read as client_id=a followed
    // by a separate b.
    settings.clientID = "a&b";
    EXPECT_TRUE(settings.validationError());
    settings.clientID = "";
    EXPECT_TRUE(settings.validationError());
    // Restores a usable ID first, so that only the redirect without a scheme can cause the next
    // error.
    settings.clientID = "abc";
    settings.redirectURL = "halvane.example/cb";
    EXPECT_TRUE(settings.validationError());
}

TEST(URLOriginTest, SameServerOnlyWhenSchemeHostAndPortMatch) {
    const auto api = URLOrigin::parse("http://127.0.0.1:4000");
    ASSERT_TRUE(api);
    // The scheme's case, the path, the query and the fragment play no part in the comparison.
    EXPECT_EQ(URLOrigin::parse("HTTP://127.0.0.1:4000/v1/x?y#z"), api);
    EXPECT_NE(URLOrigin::parse("http://127.0.0.1:4001/v1"), api);
    EXPECT_NE(URLOrigin::parse("https://127.0.0.1:4000/v1"), api);
    EXPECT_FALSE(URLOrigin::parse("http://user@127.0.0.1:4000/"));
    // No port is written, so the https default is filled in.
    EXPECT_EQ(URLOrigin::parse("https://Example.com/a")->port, 443);
}

}  // namespace
}  // namespace halvane
