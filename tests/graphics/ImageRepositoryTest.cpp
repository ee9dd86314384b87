/*
 * Runs the image repository against a test host and checks its pools, events and callbacks. A
 * typical test asks for an address, runs the task queue until the callback fires or the work
 * drains, then reads the pool slots, counters and recorded analytics calls. A slot counts as in
 * use while a lease holds its texture; a plain shared pointer does not reserve it. Tests that need
 * a full pool therefore keep leases in a vector, while those that want recycling let them go.
 */
#include "graphics/ImageRepository.h"

#include "graphics/ImageFixtures.h"
#include "graphics/ImageRepositoryEvent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvane {
namespace {

using test::runUntilIdle;
using test::runUntil;

class ImageRepositoryTest : public test::ImageRepositoryFixture {
protected:
    // Counts logged events whatever their name, so comparing it with the number of events of one
    // name shows that nothing else was logged.
    int loggedEvents() const {
        return int(std::count_if(analytics->calls.begin(), analytics->calls.end(),
                                 [](const auto& call) { return call.operation == "logEvent"; }));
    }
};

// The port in the zeroed address stays 0, which makes bind choose a free one, and getsockname
// reads the choice back. Closing the socket leaves nothing listening there, so a connection to it
// is refused.
int unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST_F(ImageRepositoryTest, ReadyWithEveryFixedTextureOfTheIconSetForTheStageWidth) {
    struct Case {
        double stageWidth;
        bool small;
        int iconSize;
    };
    // 0.09 × 1066 = 95.9 is still under 96.
    for (Case c : {Case{540, true, 64}, Case{1066, true, 64}, Case{1067, false, 144}}) {
        SCOPED_TRACE(c.stageWidth);
        // The height keeps a 16:9 portrait stage, for example 540 × 16 / 9 = 960.
        start(c.stageWidth, c.stageWidth * 16 / 9);
        auto& r = repository();
        EXPECT_EQ(r.usesSmallIcons(), c.small);
        for (auto* texture : {&r.loadingTexture, &r.loadingDarkTexture, &r.progressBarTexture, &r.playTexture,
                              &r.playButtonTexture, &r.cornerBackButtonTexture}) {
            EXPECT_TRUE(*texture);
        }
        for (auto* icon : {&r.buttonPressedTexture, &r.likeTexture, &r.unlikeTexture, &r.commentTexture,
                           &r.searchTexture, &r.backTexture, &r.refreshTexture, &r.logoutTexture}) {
            // Asserted rather than expected, because the next line dereferences the texture.
            ASSERT_TRUE(*icon);
            EXPECT_EQ((*icon)->width(), c.iconSize);
        }
    }
}

TEST_F(ImageRepositoryTest, ReadyIsDispatchedOnceAfterTheTexturesArrive) {
    ImageRepository::resetInstance();
    ImageRepository::initInstance({http, tasks, 540, 960});
    int readyEvents = 0;
    bool texturesWhenReady = false;
    // Registered before the task queue runs, while the repository is not yet ready, so the event
    // cannot slip past the listener.
    auto subscription = repository().addEventListener(ImageRepository::IMAGE_REPOSITORY_READY, [&] {
        ++readyEvents;
        // Sampled inside the listener: checking after the wait would not show whether the textures
        // were there when the event fired.
        texturesWhenReady = repository().backTexture && repository().loadingTexture;
    });
    EXPECT_FALSE(repository().isReady());
    ASSERT_TRUE(runUntil(tasks, [&] { return readyEvents > 0; }));
    // The first wait stops at the first event, so the remaining work is drained before the count
    // is checked; a second dispatch would show up here.
    EXPECT_TRUE(runUntilIdle(tasks, [&] { return http.activeTransfers() > 0 || repository().decodingCount() > 0; }));
    EXPECT_EQ(readyEvents, 1);
    EXPECT_TRUE(texturesWhenReady);
}

TEST_F(ImageRepositoryTest, WidthDecidesThePool) {
    struct Case {
        int width;
        bool small;
    };
    // 256 and 257 sit on either side of the boundary: a width of 256 still goes to the small pool,
    // 257 to the large one.
    for (Case c : {Case{150, true}, Case{256, true}, Case{257, false}, Case{612, false}}) {
        SCOPED_TRACE(c.width);
        auto texture = fetch(host.image(c.width, c.width));
        ASSERT_TRUE(texture);
        const auto& pool = c.small ? repository().smallBitmaps() : repository().largeBitmaps();
        ASSERT_FALSE(pool.empty());
        // Neither pool is full here, so a new image appends a slot and the latest one is at the
        // back.
        EXPECT_EQ(pool.back()->bitmapTexture, texture);
        // The bitmap has a border of one pixel on each side, so an image 150 wide fills a bitmap
        // 152 wide.
        EXPECT_EQ(pool.back()->bitmapData.width(), c.width + 2);
        EXPECT_EQ(pool.back()->bitmapData.height(), c.width + 2);
    }
    EXPECT_EQ(repository().smallBitmaps().size(), 2u);
    EXPECT_EQ(repository().largeBitmaps().size(), 2u);
    EXPECT_EQ(repository().loadedSmallBitmapsCount, 2);
    EXPECT_EQ(repository().loadedLargeBitmapsCount, 2);
}

// Requests the url for the pool and waits for it; the lease is let go on arrival, as a cell does
// once scrolled past.
std::shared_ptr<BitmapTexture> fetchFor(ImageRepository& repository, runtime::TaskQueue& tasks, const std::string& url,
                                        ImagePool pool) {
    std::shared_ptr<BitmapTexture> delivered;
    repository.getImageWithUrl(
        url, [&](const std::string&, const std::shared_ptr<BitmapTexture>& texture) { delivered = texture; }, {}, pool);
    // The result of the wait is not checked here. If nothing arrives the function returns null, so
    // callers must assert on what they get.
    runUntil(tasks, [&] { return delivered != nullptr; });
    return delivered;
}

// Finds the slot by the identity of its texture, not by address or content, and returns null if no
// slot holds it. The pool keeps ownership of the returned item.
const ImageRepositoryItem* slotOf(const std::vector<std::unique_ptr<ImageRepositoryItem>>& pool,
                                  const std::shared_ptr<BitmapTexture>& texture) {
    for (const auto& item : pool) {
        if (item->bitmapTexture == texture) return item.get();
    }
    return nullptr;
}

// The thresholds leave room for JPEG loss: the source colour 0x00C000 has green 0xC0, well above
// 0x90. Alpha must be full, so a transparent border pixel fails, and so does the red of the sides.
bool isGreen(std::uint32_t pixel) {
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    return (pixel >> 24) == 0xFF && g > 0x90 && r < 0x30 && b < 0x30;
}

TEST_F(ImageRepositoryTest, WidePreviewsForSmallCellsFillSmallSlotsCroppedToTheirCentre) {
    auto& r = repository();
    // Red sides around the green centre square, as a server's 400 × 300 preview.
    std::vector<BitmapTexture::Lease> shown;
    for (int i = 0; i < 20; ++i) {
        const std::string url = host.serve("preview-" + std::to_string(i) + ".jpg",
                                           test::encodeWithInset(400, 300, 0xFF0000, {50, 0, 300, 300}, 0x00C000, true));
        auto texture = fetchFor(r, tasks, url, ImagePool::Small);
        ASSERT_TRUE(texture) << i;
        // The lease keeps this slot from being recycled for the next preview, so twenty images
        // must end up in twenty slots.
        shown.push_back(BitmapTexture::lease(texture));
    }
    EXPECT_EQ(r.smallBitmaps().size(), 20u);
    EXPECT_TRUE(r.largeBitmaps().empty());
    EXPECT_EQ(r.loadedSmallBitmapsCount, 20);
    EXPECT_EQ(r.loadedLargeBitmapsCount, 0);
    const int side = r.smallBitmapMaxSize;
    for (const auto& lease : shown) {
        const ImageRepositoryItem* slot = slotOf(r.smallBitmaps(), lease.texture());
        ASSERT_TRUE(slot);
        ASSERT_EQ(slot->bitmapData.width(), side + 2);
        ASSERT_EQ(slot->bitmapData.height(), side + 2);
        // Column 0 belongs to the transparent border; the picture itself starts at column 1.
        EXPECT_EQ(slot->bitmapData.getPixel(0, side / 2), 0u);
        // Columns 3 and side - 2 lie just inside the left and right edges. Had the whole preview
        // been squeezed into the slot instead of cropped, the outer eighth on each side (50 of
        // 400) would be red there.
        for (int x : {3, side / 2, side - 2}) EXPECT_TRUE(isGreen(slot->bitmapData.getPixel(x, side / 2))) << x;
    }
}

TEST_F(ImageRepositoryTest, ALargePhotoGoesToTheLargePoolScaledWhileItsPreviewAddressStaysSmall) {
    auto& r = repository();
    const std::string url = host.serve("photo.jpg", test::encodeWithInset(2000, 1500, 0x00C000, {0, 0, 0, 0}, 0, true));
    auto large = fetchFor(r, tasks, url, ImagePool::Large);
    ASSERT_TRUE(large);
    ASSERT_EQ(r.largeBitmaps().size(), 1u);
    EXPECT_TRUE(r.smallBitmaps().empty());
    const auto& photo = r.largeBitmaps()[0]->bitmapData;
    const int side = r.largeBitmapMaxSize;
    ASSERT_EQ(photo.width(), side + 2);
    ASSERT_EQ(photo.height(), side + 2);
    // All of it, 1080 × 810, between transparent bands above and below.
    const int top = 1 + (side - 810) / 2;
    // With a side of 1080, top is 1 + 270 / 2 = 136. The picture covers rows 136 to 945, so rows
    // 135 and 946 must be transparent.
    EXPECT_EQ(photo.getPixel(side / 2, top - 1), 0u);
    EXPECT_TRUE(isGreen(photo.getPixel(side / 2, top)));
    EXPECT_TRUE(isGreen(photo.getPixel(1, side / 2)));
    EXPECT_TRUE(isGreen(photo.getPixel(side / 2, top + 809)));
    EXPECT_EQ(photo.getPixel(side / 2, top + 810), 0u);

    // A server may give one address for a video's still and its thumbnail: each pool holds its own.
    bool delivered = false;
    // The large pool already holds this address, so the callback has to run inside the call; the
    // task queue is not run before the check.
    r.getImageWithUrl(url, [&](auto&, auto&) { delivered = true; }, {}, ImagePool::Large);
    EXPECT_TRUE(delivered);
    // The same address is a miss for the small pool, so it is loaded again and gets a texture of
    // its own.
    auto small = fetchFor(r, tasks, url, ImagePool::Small);
    ASSERT_TRUE(small);
    EXPECT_NE(small, large);
    ASSERT_EQ(r.smallBitmaps().size(), 1u);
    EXPECT_EQ(r.smallBitmaps()[0]->bitmapData.width(), r.smallBitmapMaxSize + 2);
}

TEST_F(ImageRepositoryTest, ScrollingFarThroughPreviewsAndPhotosKeepsThePoolsWithinTheirBounds) {
    auto& r = repository();
    // The bytes are encoded once and served under a new address each time, so no request is
    // answered from a pool.
    const std::string preview = test::encodeJpeg(400, 300);
    const std::string photo = test::encodeJpeg(2000, 1500);
    // Going 30 past the small bound forces recycling. It can succeed because fetchFor keeps no
    // lease, which leaves the earlier slots free.
    for (int i = 0; i < r.maxNumberOfSmallBitmaps + 30; ++i) {
        ASSERT_TRUE(fetchFor(r, tasks, host.serve("p" + std::to_string(i) + ".jpg", preview), ImagePool::Small)) << i;
        if (i % 8 == 0) {
            ASSERT_TRUE(fetchFor(r, tasks, host.serve("l" + std::to_string(i) + ".jpg", photo), ImagePool::Large)) << i;
        }
        // Checked on every pass, since a pool that overshot and shrank again would look right at
        // the end.
        ASSERT_LE(int(r.smallBitmaps().size()), r.maxNumberOfSmallBitmaps);
        ASSERT_LE(int(r.largeBitmaps().size()), r.maxNumberOfLargeBitmaps);
    }
    EXPECT_EQ(int(r.smallBitmaps().size()), r.maxNumberOfSmallBitmaps);
    // This equality needs the loop to request at least as many photos as the large bound. Only one
    // pass in eight does, so changing the stride or either limit can break it.
    EXPECT_EQ(int(r.largeBitmaps().size()), r.maxNumberOfLargeBitmaps);
    for (const auto& item : r.smallBitmaps()) EXPECT_EQ(item->bitmapData.width(), r.smallBitmapMaxSize + 2);
    for (const auto& item : r.largeBitmaps()) EXPECT_EQ(item->bitmapData.width(), r.largeBitmapMaxSize + 2);
}

TEST_F(ImageRepositoryTest, FullPoolDropsTheImageAndRecyclesTheLeastRecentlyAccessedFreeSlot) {
    auto& r = repository();
    const int limit = r.maxNumberOfSmallBitmaps;
    std::vector<std::string> urls;
    // The differing third argument keeps the addresses apart; repeated ones would be served from
    // the pool and never fill it.
    for (int i = 0; i < limit; ++i) urls.push_back(host.image(100, 100, i));
    std::vector<BitmapTexture::Lease> shown = fetchAllInUse(urls);
    ASSERT_TRUE(std::all_of(shown.begin(), shown.end(), [](auto& t) { return bool(t); }));
    std::vector<std::shared_ptr<BitmapTexture>> delivered;
    // These shared pointers only identify the textures later on. They do not keep a slot in use,
    // which is why slot 20 can be recycled below although its texture is still referenced here.
    for (const auto& lease : shown) delivered.push_back(lease.texture());
    ASSERT_EQ(int(r.smallBitmaps().size()), limit);

    test::LogCapture log;
    bool extraDelivered = false;
    r.getImageWithUrl(host.image(100, 100, 1000), [&](auto&, auto&) { extraDelivered = true; });
    settle();
    EXPECT_FALSE(extraDelivered);
    EXPECT_EQ(log.count("Too many small bitmaps"), 1);
    auto errors = analytics->events("ErrorInImageRepositoryOnLoaderComplete");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0]["ErrorMessage"].find("Too many small bitmaps"), std::string::npos);
    // The counter includes the image that was dropped, so it reads one more than the pool's size.
    EXPECT_EQ(r.loadedSmallBitmapsCount, limit + 1);
    EXPECT_EQ(int(r.smallBitmaps().size()), limit);

    // Free two slots; a cache hit makes the first of them the more recently accessed one.
    shown[10].reset();
    shown[20].reset();
    bool hit = false;
    // This refreshes the access time of slot 10 and leaves slot 20 as the oldest free one. The
    // other slots are still leased and cannot be picked.
    r.getImageWithUrl(urls[10], [&](auto&, auto&) { hit = true; });
    ASSERT_TRUE(hit);

    // Taken before the next fetch, because recycling adds an upload to this same texture object.
    const int uploadsBefore = delivered[20]->uploads();
    const auto gpuTexture = delivered[20]->texture();
    auto recycled = fetch(host.image(100, 100, 2000));
    ASSERT_TRUE(recycled);
    EXPECT_EQ(recycled, delivered[20]);
    auto slotOf = [&](const std::shared_ptr<BitmapTexture>& texture) {
        for (auto& item : r.smallBitmaps()) {
            if (item->bitmapTexture == texture) return item.get();
        }
        // The cast gives both return statements the same pointer type, which the lambda's deduced
        // return type requires.
        return static_cast<ImageRepositoryItem*>(nullptr);
    };
    EXPECT_EQ(slotOf(delivered[20])->url, host.image(100, 100, 2000));
    EXPECT_EQ(slotOf(delivered[10])->url, urls[10]);
    // Re-uploaded into the slot's own texture.
    EXPECT_EQ(recycled->texture(), gpuTexture);
    EXPECT_EQ(recycled->uploads(), uploadsBefore + 1);
    EXPECT_EQ(int(r.smallBitmaps().size()), limit);
}

TEST_F(ImageRepositoryTest, SlotShownByTwoViewsStaysInUseUntilBothLetGo) {
    auto& r = repository();
    const int limit = r.maxNumberOfLargeBitmaps;
    std::vector<std::string> urls;
    // A width of 300 is above the 256 boundary, so these images fill the large pool.
    for (int i = 0; i < limit; ++i) urls.push_back(host.image(300, 300, i));
    std::vector<BitmapTexture::Lease> shown = fetchAllInUse(urls);
    ASSERT_TRUE(std::all_of(shown.begin(), shown.end(), [](auto& t) { return bool(t); }));
    const auto first = shown[0].texture();
    // A second view shows the first image too (the same profile picture twice on one screen).
    {
        // This lease ends with the block. The one in shown[0] remains, so the texture must still
        // be in use afterwards.
        auto second = BitmapTexture::lease(first);
        EXPECT_TRUE(first->isInUse());
    }
    EXPECT_TRUE(first->isInUse());

    test::LogCapture log;
    bool extraDelivered = false;
    r.getImageWithUrl(host.image(300, 300, 1000), [&](auto&, auto&) { extraDelivered = true; });
    settle();
    EXPECT_FALSE(extraDelivered);
    EXPECT_EQ(log.count("Too many large bitmaps"), 1);
    for (const auto& item : r.largeBitmaps()) {
        if (item->bitmapTexture == first) {
            EXPECT_EQ(item->url, urls[0]);
        }
    }

    // A lease moved on holds once; the one it came from holds nothing.
    auto moved = std::move(shown[0]);
    EXPECT_FALSE(shown[0]);
    // Resetting the emptied lease must not release the hold a second time; the texture stays in
    // use through the moved one.
    shown[0].reset();
    EXPECT_TRUE(first->isInUse());
    // Assigning an empty lease lets go of the last hold.
    moved = BitmapTexture::Lease();
    EXPECT_FALSE(first->isInUse());
    // Every other slot is still leased, so the new image can only land in the one just freed.
    EXPECT_EQ(fetch(host.image(300, 300, 2000)), first);
}

TEST_F(ImageRepositoryTest, SecondRequestDuringADownloadTakesItOverAndHearsTheProgressAtOnce) {
    auto& r = repository();
    const std::string url = host.url("/slow.png");
    int firstCompleted = 0, secondCompleted = 0;
    std::uint64_t firstLoaded = 0;
    r.getImageWithUrl(
        url, [&](auto&, auto&) { ++firstCompleted; },
        [&](const std::string&, std::uint64_t loaded, std::uint64_t) { firstLoaded = loaded; });
    // Waits until part of the body has arrived, so that the second request meets a download with
    // progress to report.
    ASSERT_TRUE(runUntil(tasks, [&] { return firstLoaded > 0; }));

    std::vector<std::pair<std::uint64_t, std::uint64_t>> secondProgress;
    r.getImageWithUrl(
        url, [&](auto&, auto&) { ++secondCompleted; },
        [&](const std::string& progressUrl, std::uint64_t loaded, std::uint64_t total) {
            EXPECT_EQ(progressUrl, url);
            secondProgress.emplace_back(loaded, total);
        });
    // The queue has not run since the second request, so this report must have been made inside
    // the call.
    ASSERT_EQ(secondProgress.size(), 1u);
    EXPECT_EQ(secondProgress[0].first, firstLoaded);
    EXPECT_GT(secondProgress[0].second, firstLoaded);
    EXPECT_EQ(r.loaders().size(), 1u);

    host.slowGate.open();
    ASSERT_TRUE(runUntil(tasks, [&] { return secondCompleted > 0; }));
    // Runs the remaining work so that a late call to the replaced first callback would be caught.
    settle();
    EXPECT_EQ(firstCompleted, 0);
    EXPECT_EQ(secondCompleted, 1);
}

TEST_F(ImageRepositoryTest, HeldImageIsDeliveredInsideTheCallAndBecomesMostRecentlyAccessed) {
    auto& r = repository();
    const std::string first = host.image(64, 64, 1), second = host.image(64, 64, 2);
    auto texture = fetch(first);
    ASSERT_TRUE(fetch(second));
    ASSERT_LT(r.smallBitmaps()[0]->lastAccessTime, r.smallBitmaps()[1]->lastAccessTime);

    bool returned = false, deliveredBeforeReturn = false;
    r.getImageWithUrl(first, [&](const std::string& url, const std::shared_ptr<BitmapTexture>& t) {
        deliveredBeforeReturn = !returned;
        EXPECT_EQ(url, first);
        EXPECT_EQ(t, texture);
    });
    // Set only after the call returns, so the callback sees false if it runs inside the call and
    // true if it runs later.
    returned = true;
    EXPECT_TRUE(deliveredBeforeReturn);
    EXPECT_GT(r.smallBitmaps()[0]->lastAccessTime, r.smallBitmaps()[1]->lastAccessTime);
    EXPECT_TRUE(r.loaders().empty());
}

TEST_F(ImageRepositoryTest, FailedDownloadsReportOnlyWhatTheirBodySays) {
    struct Case {
        const char* name;
        std::string url;
        int imageDeleted;
        int analyticsEvents;
    };
    const std::string photo = host.postPhoto();
    ASSERT_TRUE(fetch(photo)) << "served before its deletion";
    ASSERT_EQ(repository().largeBitmaps().size(), 1u);
    // Drops the copy fetched above. Otherwise the pool would answer the request and the deletion
    // would never be noticed.
    ImageRepository::resetInstance();
    start(540, 960);
    ASSERT_TRUE(host.service.deleteMedia(host.mediaId));
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/gone.jpg";
    // An answer with an empty body, plain text or another error code is passed over quietly.
    // Broken markup or a failed connection logs one event, and only the access denied answer
    // reports the photo as deleted.
    for (const Case& c : {Case{"access denied", photo, 1, 0},
                          Case{"another error code", host.url("/media/999999_1/standard_resolution.jpg"), 0, 0},
                          Case{"empty body", host.url("/media/test/empty-error.jpg"), 0, 0},
                          Case{"plain text", host.url("/media/test/text-error.jpg"), 0, 0},
                          Case{"broken markup", host.url("/media/test/broken-markup.jpg"), 0, 1},
                          Case{"no answer at all", host.url("/media/test/dropped.jpg"), 0, 1},
                          Case{"nothing listens", unreachable, 0, 1}}) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so leftovers from the previous one would distort
        // the counts.
        analytics->calls.clear();
        std::vector<std::string> deleted;
        auto subscription = repository().addEventListener<ImageRepositoryEvent>(
            ImageRepositoryEvent::PHOTO_DELETED, [&](ImageRepositoryEvent& e) { deleted.push_back(e.photoURL); });
        bool completed = false;
        repository().getImageWithUrl(c.url, [&](auto&, auto&) { completed = true; });
        settle();
        EXPECT_TRUE(runUntilIdle(tasks, [&] { return http.activeTransfers() > 0 || repository().decodingCount() > 0; }));
        EXPECT_FALSE(completed);
        ASSERT_EQ(int(deleted.size()), c.imageDeleted);
        if (c.imageDeleted) {
            EXPECT_EQ(deleted[0], c.url);
        }
        auto events = analytics->events("ErrorInImageRepositoryOnURLLoader");
        ASSERT_EQ(int(events.size()), c.analyticsEvents);
        if (c.analyticsEvents) {
            EXPECT_FALSE(events[0]["ErrorMessage"].empty());
        }
        EXPECT_EQ(loggedEvents(), int(events.size()));
    }
}

TEST_F(ImageRepositoryTest, BytesThatAreNoImageOrDeclareAHugeOneDeliverNothingAndHarmNothing) {
    auto& r = repository();
    for (const char* path : {"/media/test/not-image.jpg", "/media/test/huge.png"}) {
        SCOPED_TRACE(path);
        bool completed = false;
        r.getImageWithUrl(host.url(path), [&](auto&, auto&) { completed = true; });
        settle();
        EXPECT_FALSE(completed);
    }
    EXPECT_TRUE(r.smallBitmaps().empty());
    EXPECT_TRUE(r.largeBitmaps().empty());
    // The counters move only for images that were decoded, unlike the full pool case, where a
    // dropped image still counts.
    EXPECT_EQ(r.loadedSmallBitmapsCount + r.loadedLargeBitmapsCount, 0);
    EXPECT_EQ(loggedEvents(), 0);
    // The next real image is unaffected.
    EXPECT_TRUE(fetch(host.image(120, 120, 0, 0x3366CC, "jpg")));
}

TEST_F(ImageRepositoryTest, DiscardStopsARunningDownloadAndIgnoresUnknownAddresses) {
    auto& r = repository();
    bool completed = false;
    bool progressed = false;
    const std::string url = host.url("/slow.png");
    r.getImageWithUrl(url, [&](auto&, auto&) { completed = true; }, [&](auto&, auto, auto) { progressed = true; });
    // Discarding only after some progress makes sure that a running transfer is stopped, not one
    // that has yet to begin.
    ASSERT_TRUE(runUntil(tasks, [&] { return progressed; }));
    r.discardURL("http://127.0.0.1:1/never-requested.jpg");
    EXPECT_EQ(r.loaders().size(), 1u);
    r.discardURL(url);
    EXPECT_TRUE(r.loaders().empty());
    // Lets the host finish its held answer, so anything still delivered after the discard would be
    // noticed.
    host.slowGate.open();
    EXPECT_TRUE(runUntilIdle(tasks, [&] { return http.activeTransfers() > 0 || r.decodingCount() > 0; }));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(r.smallBitmaps().empty());
    EXPECT_EQ(r.decodingCount(), 0);
}

TEST_F(ImageRepositoryTest, PlatesAreSharedBySizeAndKeepTheirFirstColour) {
    auto& r = repository();
    auto black = r.getStripNegativeUserNameBackground(80, 20, 0x000000);
    auto red = r.getStripNegativeUserNameBackground(80, 20, 0xFF0000);
    auto other = r.getStripNegativeUserNameBackground(81, 20, 0x000000);
    // The size alone is the key: asking for red at 80 × 20 returns the plate already made in
    // black.
    EXPECT_EQ(black, red);
    EXPECT_NE(black, other);
    EXPECT_EQ(black->width(), 82);
    EXPECT_EQ(black->height(), 22);
    ASSERT_EQ(r.stripNegativeUserNameBackgrounds.size(), 2u);
}

TEST_F(ImageRepositoryTest, StripTexturesFollowTheStage) {
    auto& r = repository();
    r.buildNegativeBackgroundTexture();
    ASSERT_TRUE(r.stripNegativeBackgroundTexture && r.userViewNegativeBackgrounTexture);
    const auto& strip = *r.stripNegativeBackgroundTexture;
    // For a stage 540 wide the strip must be drawn at least 702 wide.
    EXPECT_GE(strip.drawnWidth, int(1.3 * 540));
    EXPECT_EQ(strip.drawnHeight, Constants::STRIP_HEIGHT);
    EXPECT_GE(r.userViewNegativeBackgrounTexture->drawnWidth, 540);
    // The indicator fits between the strip's upper and lower borders, and its texture adds one
    // pixel on each side.
    const int side = Constants::STRIP_HEIGHT - 2 * strip.borderHeight;
    ASSERT_TRUE(r.stripNegativeNewPhotoIndicator);
    EXPECT_EQ(r.stripNegativeNewPhotoIndicator->width(), side + 2);
}

}  // namespace
}  // namespace halvane
