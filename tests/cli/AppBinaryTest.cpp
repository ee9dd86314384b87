/*
 * Runs the built app as a child process through the shell and checks what it leaves behind: exit
 * status, stderr text and files. The tests make a temporary folder, hand it to runApp with the
 * arguments, and then read the outputs from it. runApp points XDG_DATA_HOME at that folder, which
 * is why the tests look for the app's data under its halvane subfolder.
 */
#include "runtime/pixels/Bitmap.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using halvane::test::TempDir;

namespace {

struct Outcome {
    // The app's exit code, or -1 when the command did not exit normally, such as after a signal.
    int status;
    std::string errors;
};

// Inside single quotes a POSIX shell takes every character literally, except the closing quote
// itself. So a quote in the text ends the quoted part, adds an escaped quote and opens a new part:
// it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out.append("'\\''");
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

// The umask is set in the shell that std::system starts, so the app inherits it while the test
// process keeps its own. It goes into the command unquoted and has to be a plain octal mask.
Outcome runApp(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& umask = "022") {
    // The app keeps its data in the test's folder.
    std::string command = "umask " + umask + "; XDG_DATA_HOME=" + quoted(dir.path().string()) + " " +
                          quoted(HALVANE_APP_BINARY);
    for (auto& argument : arguments) command.append(" ").append(quoted(argument));
    auto errors = dir / "stderr.txt";
    // std::system gives back only a status, so stderr goes through a file. A second run in the
    // same folder truncates it, so the text is that of the last run alone.
    command.append(" 2>").append(quoted(errors.string())).append(" >/dev/null");
    // This is a wait status, not an exit code: on Linux an exit with 2 arrives as 512, hence the
    // macros below.
    int raw = std::system(command.c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

}  // namespace

TEST(AppBinaryTest, HeadlessRunWritesScreenshotAndTree) {
    TempDir dir;
    auto shot = dir / "out.png", tree = dir / "tree.json";
    Outcome outcome = runApp(dir, {"--headless", "--size", "540x960", "--frames", "3", "--screenshot", shot.string(),
                                   "--dump-tree", tree.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.errors;

    auto picture = halvane::runtime::Bitmap::loadPNG(shot);
    // The size is asserted first so that pixel 539, 959, the bottom right one, is sure to exist.
    ASSERT_EQ(picture.width(), 540);
    ASSERT_EQ(picture.height(), 960);
    EXPECT_EQ(picture.getPixel(0, 0), 0xFFFFFFFFu);
    std::uint32_t corner = picture.getPixel(539, 959);
    // Picks the three low bytes; the top byte is not checked. With a tolerance of 2, values from
    // 0x97 to 0x9B pass.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(double((corner >> shift) & 0xFF), 0x99, 2);

    std::ifstream in(tree);
    auto json = nlohmann::json::parse(in);
    EXPECT_EQ(json["className"], "Stage");
    EXPECT_EQ(json["children"][0]["className"], "MainWindow");
    const auto& background = json["children"][0]["children"][0];
    EXPECT_EQ(background["name"], "background");
    EXPECT_EQ(background["className"], "Quad");
    EXPECT_EQ(background["bounds"]["width"], 540);
    EXPECT_EQ(background["bounds"]["height"], 960);
}

// Umask 000 takes no permission bits away, so only modes that the app sets itself can keep group
// and others out.
TEST(AppBinaryTest, TheDataFolderIsKeptToItsOwnerWhateverTheUmask) {
    TempDir dir;
    Outcome outcome = runApp(dir, {"--headless", "--size", "100x200", "--frames", "3"}, "000");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    const auto data = dir / "halvane";
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        // status() follows a link and would report the permissions of its target.
        if (entry.is_symlink()) continue;
        // Keeps the six group and other bits: 0700 leaves none, while 0750 leaves 0050 and fails.
        const auto others = entry.status().permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all);
        EXPECT_EQ(others, std::filesystem::perms::none) << entry.path();
        ++seen;
    }
    // Without a count, a folder with nothing in it would pass unchecked.
    EXPECT_GT(seen, 3);
    EXPECT_TRUE(std::filesystem::exists(data / "stand-in-service" / "port"));
}

TEST(AppBinaryTest, BadInputExitsWithStatusTwoAndOneLine) {
    TempDir dir;
    // A tap needs two numbers, so this script can be read but not parsed.
    std::ofstream(dir / "bad.txt") << "tap 1\n";
    // Besides bad flags and scripts, the rows cover outputs that cannot be written: a picture in a
    // folder that does not exist and a tree dump aimed at a folder.
    const std::vector<std::string> cases[] = {
        {"--headless", "--size", "960x540"},
        {"--headless", "--size", "0x0"},
        {"--headless", "--size", "tall"},
        {"--headless", "--script", (dir / "missing.txt").string()},
        {"--headless", "--script", (dir / "bad.txt").string()},
        {"--headless", "--frames", "1", "--screenshot", (dir / "no" / "out.png").string()},
        {"--headless", "--frames", "1", "--dump-tree", dir.path().string()},
        {"--headless", "--bogus"},
    };
    for (const auto& arguments : cases) {
        Outcome outcome = runApp(dir, arguments);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(arguments);
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
        EXPECT_TRUE(outcome.errors.starts_with("halvane: ")) << outcome.errors;
    }
}

// No --frames or --seconds is given, so the end of the script has to stop the app; otherwise
// runApp would not return.
TEST(AppBinaryTest, ScriptTourEndsByItself) {
    TempDir dir;
    auto shot = dir / "tour.png";
    std::ofstream(dir / "tour.txt") << "wait 0.1\ntap 100 100\nkey back\nscreenshot " << shot.string() << "\n";
    Outcome outcome = runApp(dir, {"--headless", "--size", "100x200", "--script", (dir / "tour.txt").string()});
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(halvane::runtime::Bitmap::loadPNG(shot).width(), 100);
}

TEST(AppBinaryTest, AServerThatCannotBeUsedIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::vector<std::string> cases[] = {
        {"--headless", "--frames", "1", "--server", "http://pixelfed.example"},  // the token would travel in the clear
        {"--headless", "--frames", "1", "--server", "pixelfed.example/some/path"},
        {"--headless", "--frames", "1", "--server", "ftp://pixelfed.example"},
    };
    for (const auto& arguments : cases) {
        Outcome outcome = runApp(dir, arguments);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(arguments);
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
        EXPECT_TRUE(outcome.errors.starts_with("halvane: ")) << outcome.errors;
        // The status alone would not tell when the server was refused; the absent folder shows
        // that no data had been stored.
        EXPECT_FALSE(std::filesystem::exists(dir / "halvane"));
    }
}

// A run long enough to fetch pictures: end to end, so the sanitizer builds leave it out.
TEST(AppBinaryE2E, PicturesAreKeptInTheDataFolderUnlessTheCacheIsOff) {
    struct Case {
        std::vector<std::string> flags;
        bool kept;
    };
    for (const Case& c : {Case{{}, true}, Case{{"--image-cache-mb", "0"}, false}}) {
        SCOPED_TRACE(c.kept);
        // Made inside the loop, so pictures kept in the first case cannot be counted in the
        // second.
        TempDir dir;
        std::vector<std::string> arguments{"--headless", "--size", "270x480", "--seconds", "6"};
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        Outcome outcome = runApp(dir, arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        const auto folder = dir / "halvane" / "image-cache";
        int pictures = 0;
        // With an error code a missing folder gives an empty iteration instead of an exception, so
        // pictures stays 0 when the cache is off.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().filename() == "index") continue;
            EXPECT_EQ(entry.status().permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            ++pictures;
        }
        if (c.kept) {
            EXPECT_GT(pictures, 3);
            EXPECT_TRUE(std::filesystem::exists(folder / "index"));
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder));
        }
    }
}
