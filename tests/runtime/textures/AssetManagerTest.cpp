/*
 * Checks that a folder of pictures is queued, decoded and then found by file name without its
 * extension. Each test stacks an AssetManager on an ImageDecoder on a TaskQueue. Progress arrives
 * only while the queue is run, so the tests first expect silence after loadQueue and then pump
 * until the ratio 1 is reported.
 */
#include "runtime/textures/AssetManager.h"

#include "graphics/ImageFixtures.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/pixels/ImageDecoder.h"
#include "support/RunUntil.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace halvane::runtime {
namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(AssetManagerTest, LoadsAFolderByNameAndReportsProgressEndingInOne) {
    test::TempDir folder;
    write(folder / "Back.png", test::encodePng(64, 32));
    write(folder / "Like.png", test::encodePng(16, 16));
    write(folder / "Broken.png", "not a picture");
    write(folder / "notes.txt", "ignored");
    TaskQueue tasks;
    ImageDecoder decoder(tasks);
    AssetManager assets(decoder);
    assets.enqueueDirectory(folder.path());
    // The three .png files count, the undecodable one included; notes.txt does not.
    EXPECT_EQ(assets.numQueuedAssets(), 3u);

    std::vector<double> ratios;
    assets.loadQueue([&](double ratio) { ratios.push_back(ratio); });
    EXPECT_TRUE(ratios.empty());
    EXPECT_EQ(assets.numQueuedAssets(), 0u);
    ASSERT_TRUE(test::runUntil(tasks, [&] { return !ratios.empty() && ratios.back() == 1.0; }));
    EXPECT_TRUE(test::runUntilIdle(tasks, [&] { return assets.isLoading(); }));
    // One report per queued file, a failed decode included, so a broken picture cannot keep
    // progress from reaching 1.
    ASSERT_EQ(ratios.size(), 3u);
    EXPECT_TRUE(std::is_sorted(ratios.begin(), ratios.end()));
    // Callers can take 1.0 as the signal of completion, so it must not come twice.
    EXPECT_EQ(std::count(ratios.begin(), ratios.end(), 1.0), 1);
    EXPECT_FALSE(assets.isLoading());

    ASSERT_TRUE(assets.getTexture("Back"));
    EXPECT_EQ(assets.getTexture("Back")->width(), 64);
    EXPECT_EQ(assets.getTexture("Back")->height(), 32);
    EXPECT_TRUE(assets.getTexture("Like"));
    EXPECT_FALSE(assets.getTexture("Broken"));
    EXPECT_FALSE(assets.getTexture("notes"));
}

TEST(AssetManagerTest, EmptyQueueStillReportsOneLater) {
    TaskQueue tasks;
    ImageDecoder decoder(tasks);
    AssetManager assets(decoder);
    // The missing folder adds nothing to the queue and must not throw.
    assets.enqueueDirectory("/nonexistent/folder");
    int reports = 0;
    assets.loadQueue([&](double ratio) {
        EXPECT_EQ(ratio, 1.0);
        ++reports;
    });
    EXPECT_EQ(reports, 0);
    ASSERT_TRUE(test::runUntil(tasks, [&] { return reports == 1; }));
}

}  // namespace
}  // namespace halvane::runtime
