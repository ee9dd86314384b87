#include "cli/BackendChoice.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

namespace halvane::cli {
namespace {

constexpr const char* STAND_IN = "http://127.0.0.1:4000";

TEST(BackendChoiceTest, TheCommandLineComesFirstThenTheServerChosenLast) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // None when no server is stored. A stored value counts only if it reads as an origin and
        // no flag overrides it.
        std::optional<std::string> remembered;
        bool standIn;
        std::optional<std::string> server;  // none: the v1 back end
        bool box;
        std::string prefill;
        bool remember;
    };
    const Case cases[] = {
        {"nothing: the v1 stand-in", {}, std::nullopt, true, std::nullopt, false, "", false},
        {"a server chosen before", {}, "https://pixelfed.social", false, "https://pixelfed.social", true, "", true},
        {"signed out of it: asked again", {}, "", false, "", true, "", true},
        {"a damaged store: asked again", {}, "not an origin/", false, "", true, "", true},
        {"--server overrides it", {"--server", "mastodon.social"}, "https://pixelfed.social", false,
         "https://mastodon.social", true, "", true},
        {"--server ask", {"--server", "ask"}, "https://pixelfed.social", false, "", true, "", true},
        {"--stand-in signs in on its own", {"--stand-in", "mastodon"}, "https://pixelfed.social", true, STAND_IN,
         false, "", false},
        {"--stand-in with --server ask offers the stand-in", {"--stand-in", "pixelfed", "--server", "ask"},
         std::nullopt, true, "", true, STAND_IN, false},
        {"v1 hosts", {"--api-host", "http://127.0.0.1:5000"}, "https://pixelfed.social", false, std::nullopt, false,
         "", false},
    };
    for (const auto& c : cases) {
        const AppSettings settings = CommandLine::parse(c.arguments);
        EXPECT_EQ(BackendChoice::startsStandIn(settings, c.remembered), c.standIn) << c.name;
        const auto choice = BackendChoice::choose(settings, c.remembered, c.standIn ? STAND_IN : "");
        // Asserted because the optional is dereferenced next; it also catches a server where none
        // was expected.
        ASSERT_EQ(choice.mastodon.has_value(), c.server.has_value()) << c.name;
        if (c.server) {
            EXPECT_EQ(choice.mastodon->server, *c.server) << c.name;
        }
        ASSERT_EQ(choice.serverChoice.has_value(), c.box) << c.name;
        if (c.box) {
            EXPECT_EQ(choice.serverChoice->prefill, c.prefill) << c.name;
            EXPECT_EQ(choice.serverChoice->remember, c.remember) << c.name;
        }
    }
}

TEST(BackendChoiceTest, AskingTakesNoV1HostsAndTheStandInNoServer) {
    EXPECT_THROW(CommandLine::parse({"--server", "ask", "--api-host", "http://127.0.0.1:5000"}), CommandLineError);
    EXPECT_THROW(CommandLine::parse({"--stand-in", "mastodon", "--server", "pixelfed.social"}), CommandLineError);
    EXPECT_NO_THROW(CommandLine::parse({"--stand-in", "mastodon", "--server=ask"}));
}

}  // namespace
}  // namespace halvane::cli
