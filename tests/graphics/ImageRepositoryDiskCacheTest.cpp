// The repository with the disk cache under it, against the stand-in image host over loopback: what
// a second load, a restart, an unreachable host, a damaged file and a deleted image do.
#include "graphics/ImageRepository.h"

#include "graphics/ImageFixtures.h"
#include "graphics/ImageRepositoryEvent.h"
#include "runtime/store/DiskCache.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace halvane {
namespace {

namespace fs = std::filesystem;
using test::runUntil;

class ImageRepositoryDiskCacheTest : public test::ImageRepositoryFixture {
protected:
    void SetUp() override {
        test::ImageRepositoryFixture::SetUp();
        restart();
    }
    void TearDown() override {
        ImageRepository::resetInstance();
        test::ImageRepositoryFixture::TearDown();
    }

    // As at a new start of the app: a new cache on the same folder (none with a zero bound, as the
    // app's own start makes none), and a repository with empty pools on top of it.
    void restart(std::uint64_t capacity = 64 << 20) {
        ImageRepository::resetInstance();
        cache.reset();
        // Its kept connections go with it, so a host can stop at once.
        client.reset();
        if (capacity > 0) cache = std::make_unique<runtime::DiskCache>(tasks, runtime::DiskCache::Options{folder, capacity});
        client = std::make_unique<runtime::HttpClient>(tasks);
        ImageRepository::Dependencies dependencies{*client, tasks, 540, 960};
        dependencies.diskCache = cache.get();
        ImageRepository::initInstance(std::move(dependencies));
        ASSERT_TRUE(runUntil(tasks, [] { return ImageRepository::instance().isReady(); }));
    }
    // The picture's pixels as the pool holds them, or empty when nothing was delivered.
    std::string load(const std::string& url, double timeout = 5) {
        auto texture = fetch(url, timeout);
        settle();
        if (cache) runUntil(tasks, [&] { return cache->pending() == 0; });
        if (!texture) return {};
        for (auto* pool : {&repository().smallBitmaps(), &repository().largeBitmaps()}) {
            for (const auto& item : *pool) {
                if (item->bitmapTexture != texture) continue;
                const auto& bitmap = item->bitmapData;
                return std::string(reinterpret_cast<const char*>(bitmap.data()), bitmap.bytes());
            }
        }
        ADD_FAILURE() << "the texture delivered is in no slot";
        return {};
    }
    int requestsFor(const std::string& url) const {
        const std::string path = url.substr(host.service.baseUrl().size());
        int n = 0;
        for (const auto& record : host.service.requestLog()) n += record.path == path;
        return n;
    }
    fs::path fileOf(const std::string& url) const { return folder / runtime::DiskCache::fileNameFor(url); }

    test::TempDir dir;
    fs::path folder = dir / "image-cache";
    std::unique_ptr<runtime::DiskCache> cache;
    std::unique_ptr<runtime::HttpClient> client;
};

TEST_F(ImageRepositoryDiskCacheTest, ASecondLoadAfterARestartAsksNothingAndShowsTheSamePixels) {
    for (const char* type : {"png", "jpg"}) {
        SCOPED_TRACE(type);
        const std::string url = host.image(200, 150, 1, 0xC04020, type);
        const std::string first = load(url);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(requestsFor(url), 1);
        EXPECT_TRUE(fs::exists(fileOf(url)));

        restart();
        EXPECT_EQ(load(url), first);
        EXPECT_EQ(requestsFor(url), 1);
        // Held in the pool now: delivered inside the call, as without a cache.
        bool inside = false;
        repository().getImageWithUrl(url, [&](auto&, auto&) { inside = true; });
        EXPECT_TRUE(inside);
    }
    // The large pool's pictures too.
    const std::string photo = host.postPhoto();
    const std::string large = load(photo);
    ASSERT_FALSE(large.empty());
    restart();
    EXPECT_EQ(load(photo), large);
    EXPECT_EQ(requestsFor(photo), 1);
}

TEST_F(ImageRepositoryDiskCacheTest, WithTheHostGoneACachedPictureStillShowsAndAnUncachedOneFailsAsBefore) {
    const std::string cached = host.image(120, 120, 2, 0x20A040);
    const std::string uncached = host.image(120, 120, 3, 0x2040A0);
    const std::string pixels = load(cached);
    ASSERT_FALSE(pixels.empty());
    ImageRepository::resetInstance();
    client.reset();
    host.service.stop();

    restart();
    EXPECT_EQ(load(cached), pixels);
    EXPECT_TRUE(load(uncached, 0.1).empty());
    // As without a cache: no answer, so no body to read.
    ASSERT_EQ(analytics->events("ErrorInImageRepositoryOnURLLoader").size(), 1u);
    EXPECT_FALSE(fs::exists(fileOf(uncached)));
}

TEST_F(ImageRepositoryDiskCacheTest, WithoutACacheEveryLoadAsksTheHostAndNothingIsWritten) {
    restart(0);
    const std::string url = host.image(90, 90, 4);
    ASSERT_FALSE(load(url).empty());
    restart(0);
    ASSERT_FALSE(load(url).empty());
    EXPECT_EQ(requestsFor(url), 2);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ImageRepositoryDiskCacheTest, TheBoundHoldsAndARecentlyUsedPictureStays) {
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) urls.push_back(host.image(100, 100, 10 + i, 0x101010u * std::uint32_t(i + 1)));
    ASSERT_FALSE(load(urls[0]).empty());
    const std::uint64_t one = cache->sizeBytes();
    // Room for three such pictures (PNGs of one colour differ by a few bytes at most).
    restart(3 * one + one / 2);
    for (int i = 1; i < 3; ++i) ASSERT_FALSE(load(urls[i]).empty());
    // The oldest is used again (after a restart, so from the disk), then two more arrive.
    restart(3 * one + one / 2);
    ASSERT_FALSE(load(urls[0]).empty());
    for (int i = 3; i < 5; ++i) ASSERT_FALSE(load(urls[i]).empty());
    EXPECT_LE(cache->sizeBytes(), 3 * one + one / 2);

    // 0, 3 and 4 come from the disk; 1 and 2 had left it.
    host.service.clearRequestLog();
    restart(3 * one + one / 2);
    for (int i : {0, 3, 4, 1, 2}) ASSERT_FALSE(load(urls[i]).empty());
    EXPECT_EQ(requestsFor(urls[0]), 0);
    EXPECT_EQ(requestsFor(urls[3]), 0);
    EXPECT_EQ(requestsFor(urls[4]), 0);
    EXPECT_EQ(requestsFor(urls[1]), 1);
    EXPECT_EQ(requestsFor(urls[2]), 1);
}

TEST_F(ImageRepositoryDiskCacheTest, ADamagedOrForeignFileIsAMissThatDownloadsAgain) {
    const std::string url = host.image(80, 80, 20, 0x805020);
    const std::string other = host.image(80, 80, 21, 0x205080);
    const std::string pixels = load(url);
    ASSERT_FALSE(load(other).empty());
    auto copyOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string files[] = {
        copyOf(fileOf(url)).substr(0, 100),  // cut short
        copyOf(fileOf(other)),               // another picture's file under this name
        "GIF89a and nothing else",           // a file the cache never wrote
    };
    for (const auto& replaced : files) {
        restart();
        std::ofstream(fileOf(url), std::ios::binary | std::ios::trunc) << replaced;
        const int before = requestsFor(url);
        EXPECT_EQ(load(url), pixels);
        EXPECT_EQ(requestsFor(url), before + 1);
        // Written anew from the download: the next start reads it.
        restart();
        EXPECT_EQ(load(url), pixels);
        EXPECT_EQ(requestsFor(url), before + 1);
    }
}

TEST_F(ImageRepositoryDiskCacheTest, TakeOverAndDiscardWhileTheDiskIsAsked) {
    const std::string url = host.image(60, 60, 30);
    ASSERT_FALSE(load(url).empty());
    restart();
    // The first requester is replaced by the second, as during a download.
    int first = 0, second = 0;
    repository().getImageWithUrl(url, [&](auto&, auto&) { ++first; });
    repository().getImageWithUrl(url, [&](auto&, auto&) { ++second; });
    EXPECT_EQ(repository().loaders().size(), 1u);
    settle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // Discarded before the disk answers: nothing is delivered and nothing is downloaded.
    restart();
    const int before = requestsFor(url);
    bool delivered = false;
    repository().getImageWithUrl(url, [&](auto&, auto&) { delivered = true; });
    repository().discardURL(url);
    runUntil(tasks, [&] { return cache->pending() == 0; });
    settle();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(requestsFor(url), before);
}

TEST_F(ImageRepositoryDiskCacheTest, ADeletedImageLeavesTheDisk) {
    const std::string photo = host.postPhoto();
    ASSERT_FALSE(load(photo).empty());
    ASSERT_TRUE(fs::exists(fileOf(photo)));
    // The host refuses it from now on; the cached copy alone would keep it on screen.
    ASSERT_TRUE(host.service.deleteMedia(host.mediaId));
    const std::string thumbnail = std::regex_replace(photo, std::regex("standard_resolution"), "thumbnail");
    std::vector<std::string> deleted;
    auto listening = repository().addEventListener<ImageRepositoryEvent>(
        ImageRepositoryEvent::PHOTO_DELETED, [&](ImageRepositoryEvent& event) {
            deleted.push_back(event.photoURL);
            // What the refresh does for the photo's other pictures.
            repository().dropCachedImage(photo);
        });
    EXPECT_TRUE(load(thumbnail, 0.1).empty());
    ASSERT_EQ(deleted, std::vector<std::string>{thumbnail});
    EXPECT_FALSE(fs::exists(fileOf(photo)));
    restart();
    EXPECT_TRUE(load(photo, 0.1).empty());
}

}  // namespace
}  // namespace halvane
