/*
 * Checks CommandLine::parse without starting the app: the defaults, the values read from flags,
 * and the input that must throw CommandLineError. The vectors hold no program name, so their first
 * element is already an argument.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using namespace halvane::cli;

TEST(CommandLineTest, DefaultsAreAPortraitWindow) {
    AppSettings settings = CommandLine::parse(std::vector<std::string>{});
    EXPECT_EQ(settings.width, 540);
    EXPECT_EQ(settings.height, 960);
    EXPECT_FALSE(settings.headless);
    // An optional is true when it holds a value, even a zero, so this shows that all four are
    // unset.
    EXPECT_FALSE(settings.frames || settings.seconds || settings.screenshot || settings.apiHost);
}

TEST(CommandLineTest, ReadsEveryFlagInBothForms) {
    // The two forms are mixed so that neither may swallow its neighbour: --headless takes no
    // value, and the --frames=12 after it must still be read as a flag.
    AppSettings s = CommandLine::parse(std::vector<std::string>{
        "--size", "600x1000", "--headless", "--frames=12", "--seconds", "2.5", "--screenshot", "shot.png",
        "--dump-tree=tree.json", "--script", "tour.txt", "--data-dir", "/tmp/d", "--api-host",
        "https://api.example", "--web-host", "https://web.example", "--client-id", "abc", "--redirect-url",
        "http://localhost/cb", "--service-seed", "7"});
    EXPECT_EQ(s.width, 600);
    EXPECT_EQ(s.height, 1000);
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.frames, 12);
    EXPECT_EQ(s.seconds, 2.5);
    EXPECT_EQ(s.screenshot, "shot.png");
    EXPECT_EQ(s.dumpTree, "tree.json");
    EXPECT_EQ(s.script, "tour.txt");
    EXPECT_EQ(s.dataDir, "/tmp/d");
    EXPECT_EQ(s.apiHost, "https://api.example");
    EXPECT_EQ(s.webHost, "https://web.example");
    EXPECT_EQ(s.clientId, "abc");
    EXPECT_EQ(s.redirectUrl, "http://localhost/cb");
    EXPECT_EQ(s.serviceSeed, 7u);
}

TEST(CommandLineTest, RejectsBadInputWithAMessageNamingIt) {
    struct Case {
        std::vector<std::string> arguments;
        // Text the message must contain: the flag, the bad value or the reason.
        std::string mentions;
    };
    // Since 540x540 is refused, the height must be greater than the width, not just equal to it.
    // The nan row matters because comparisons with NaN are false, so a test for negative seconds
    // alone would let it through.
    const Case cases[] = {
        {{"--size", "960x540"}, "960x540"},
        {{"--size", "540x540"}, "--size"},
        {{"--size", "0x960"}, "--size"},
        {{"--size", "-5x960"}, "--size"},
        {{"--size", "big"}, "big"},
        {{"--size", "540x960x2"}, "--size"},
        {{"--size", "540x"}, "--size"},
        {{"--size"}, "needs a value"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "1.5"}, "--frames"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--service-seed", "x"}, "--service-seed"},
        {{"--screenshot="}, "--screenshot"},
        {{"--headless=yes"}, "--headless"},
        {{"--colour", "red"}, "--colour"},
        {{"stray"}, "stray"},
    };
    for (const Case& c : cases) {
        try {
            CommandLine::parse(c.arguments);
            // Reached only when parse did not throw; without it, accepted bad input would go
            // unnoticed.
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.arguments);
        } catch (const CommandLineError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
            // The binary's tests expect a single line on stderr, so the message may not break.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(CommandLineTest, AMastodonCompatibleServerOrTheStandInSpeakingItsApi) {
    AppSettings server = CommandLine::parse(std::vector<std::string>{"--server", "pixelfed.social"});
    // parse keeps the host as typed; the https scheme is added later, in BackendChoice.
    EXPECT_EQ(server.server, "pixelfed.social");
    EXPECT_FALSE(server.standInDialect);
    EXPECT_EQ(CommandLine::parse(std::vector<std::string>{"--stand-in=pixelfed"}).standInDialect, "pixelfed");
    EXPECT_EQ(CommandLine::parse(std::vector<std::string>{"--stand-in", "mastodon"}).standInDialect, "mastodon");

    const std::vector<std::string> refused[] = {
        {"--stand-in", "v2"},
        {"--server", "https://a.example", "--api-host", "https://b.example"},
        {"--server", "https://a.example", "--client-id", "x"},
        {"--stand-in", "mastodon", "--server", "https://a.example"},
        {"--server="},
    };
    for (const auto& arguments : refused) {
        EXPECT_THROW(CommandLine::parse(arguments), CommandLineError) << testing::PrintToString(arguments);
    }
}

TEST(CommandLineTest, ImageCacheSizeInMegabytesWithZeroForNone) {
    EXPECT_EQ(CommandLine::parse(std::vector<std::string>{}).imageCacheMegabytes, 256u);
    EXPECT_EQ(CommandLine::parse(std::vector<std::string>{"--image-cache-mb", "0"}).imageCacheMegabytes, 0u);
    EXPECT_EQ(CommandLine::parse(std::vector<std::string>{"--image-cache-mb=64"}).imageCacheMegabytes, 64u);
    // 1048577 is 1024 × 1024 + 1, so the largest size allowed is at most 1048576. The row of nines
    // does not fit in 64 bits and must be refused, not wrapped round or cut to the limit.
    for (const char* bad : {"-1", "x", "1.5", "", "99999999999999999999", "1048577"}) {
        SCOPED_TRACE(bad);
        try {
            CommandLine::parse(std::vector<std::string>{"--image-cache-mb", bad});
            ADD_FAILURE() << "accepted";
        } catch (const CommandLineError& error) {
            EXPECT_NE(std::string(error.what()).find("--image-cache-mb"), std::string::npos) << error.what();
        }
    }
}
