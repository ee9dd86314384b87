// The halvane binary, started as a user would, headless.
#include "runtime/pixels/Bitmap.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using halvane::test::TempDir;

// Looks at direct children only and returns the first match, or nullptr. The pointer leads into
// the parsed tree, so it is good only while that document lives unchanged.
const nlohmann::json* childNamed(const nlohmann::json& node, std::string_view name) {
    for (const auto& child : node["children"])
        if (child["name"] == name) return &child;
    return nullptr;
}

double centreX(const nlohmann::json& node) { return node["bounds"]["x"].get<double>() + node["bounds"]["width"].get<double>() / 2; }
double centreY(const nlohmann::json& node) { return node["bounds"]["y"].get<double>() + node["bounds"]["height"].get<double>() / 2; }

TEST(HalvaneAppTest, FirstStartShowsTheLoadingScreen) {
    // The data directory lies inside a fresh temporary one, so the binary finds no stored state
    // and behaves as on a first start.
    TempDir dir;
    auto shot = dir / "a.png";
    auto tree = dir / "tree.json";
    // One frame: the in-process stand-in answers fast enough that the bar may move by the second.
    std::string command = std::string("'") + HALVANE_APP_BINARY + "' --headless --frames 1 --screenshot '" +
                          shot.string() + "' --dump-tree '" + tree.string() + "' --data-dir '" +
                          (dir / "data").string() + "' 2>/dev/null >/dev/null";
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. WEXITSTATUS has a meaning only once
    // WIFEXITED holds, hence the order.
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 0);

    std::ifstream in(tree);
    auto stage = nlohmann::json::parse(in);
    const auto& window = stage["children"][0];
    ASSERT_EQ(window["className"], "MainWindow");
    const auto* background = childNamed(window, "background");
    const auto* loading = childNamed(window, "loadingSprite");
    // The pointers are dereferenced below, so a missing child has to end the test here.
    ASSERT_TRUE(background && loading);
    EXPECT_TRUE((*loading)["visible"].get<bool>());
    const auto* label = childNamed(*loading, "loadingLabel");
    const auto* notice = childNamed(*loading, "fewMinutesLabel");
    const auto* bar = childNamed(*loading, "loadingProgressBar");
    ASSERT_TRUE(label && notice && bar);
    EXPECT_EQ((*label)["text"], "Loading...");
    EXPECT_EQ((*notice)["text"], "The first log-in may take a few minutes");
    EXPECT_TRUE((*notice)["visible"].get<bool>());
    // No progress has been made after a single frame, so the bar is there but has no width.
    EXPECT_EQ((*bar)["bounds"]["width"], 0);
    // Centred: the label across, the whole screen (its full bar included) on the stage.
    EXPECT_NEAR(centreX(*label), 270, 1);
    // 270 and 480 are the halves of the 540 by 960 stage. The vertical check allows 8 pixels, the
    // horizontal one only 1.
    EXPECT_NEAR(centreX(*loading), 270, 1);
    EXPECT_NEAR(centreY(*loading), 480, 8);

    auto picture = halvane::runtime::Bitmap::loadPNG(shot);
    ASSERT_EQ(picture.width(), 540);
    ASSERT_EQ(picture.height(), 960);
    EXPECT_EQ(picture.getPixel(0, 0), 0xFFFFFFFFu);
    // The text is drawn in black over the grey.
    int dark = 0;
    // The tree says where the label is, and the picture must show text there. Masking with 0xFF
    // takes the lowest byte of a pixel, one colour channel; below 0x40, or 64 of 255, it counts as
    // dark. More than 500 such pixels prove that glyphs were really drawn, which the tree alone
    // cannot.
    const auto& box = (*label)["bounds"];
    for (int y = box["y"].get<int>(); y < box["y"].get<int>() + box["height"].get<int>(); ++y)
        for (int x = box["x"].get<int>(); x < box["x"].get<int>() + box["width"].get<int>(); ++x)
            if ((picture.getPixel(x, y) & 0xFF) < 0x40) ++dark;
    EXPECT_GT(dark, 500);
}

}  // namespace
