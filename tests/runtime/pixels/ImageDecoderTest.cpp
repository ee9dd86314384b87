#include "runtime/pixels/ImageDecoder.h"

#include "graphics/ImageFixtures.h"
#include "photoservice/ImageGenerator.h"
#include "runtime/core/TaskQueue.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <future>

namespace halvane::runtime {
namespace {

using test::encodeJpeg;
using test::encodePng;
using test::pngHeaderOnly;

// 0x33, 0x66, 0xCC at the given opacity.
std::string encodeWebp(int width, int height, bool lossless, std::uint8_t alpha = 0xFF) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {0xCC, 0x66, 0x33, alpha});
    std::uint8_t* out = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessBGRA(pixels.data(), width, height, width * 4, &out)
                                      : WebPEncodeBGRA(pixels.data(), width, height, width * 4, 90, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// Runs the decode on a thread of its own, so a decoder that hangs fails the test instead of stalling it.
std::optional<bool> decodesWithin(const std::string& bytes, std::chrono::seconds limit) {
    auto done = std::make_shared<std::promise<bool>>();
    auto result = done->get_future();
    std::thread([bytes, done] { done->set_value(!ImageDecoder::decodeNow(bytes).isNull()); }).detach();
    if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return result.get();
}

TEST(ImageDecoderTest, HeadersDeclareTheirFormatAndSize) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ImageHeader::Format> format;
        int width, height;
    };
    const std::string jpeg = encodeJpeg(300, 120);
    const std::vector<Case> cases = {
        {"png", encodePng(257, 31), ImageHeader::Format::Png, 257, 31},
        {"jpeg", jpeg, ImageHeader::Format::Jpeg, 300, 120},
        {"webp lossy", encodeWebp(100, 200, false), ImageHeader::Format::Webp, 100, 200},
        {"webp lossless", encodeWebp(640, 480, true), ImageHeader::Format::Webp, 640, 480},
        {"webp extended (alpha)", encodeWebp(30, 20, false, 0x80), ImageHeader::Format::Webp, 30, 20},
        // The codec's own reader sees the real frame behind the filler that misled a header walker.
        {"jpeg with a hidden frame", photoservice::hostileImage(photoservice::HostileImage::JpegHiddenFrame),
         ImageHeader::Format::Jpeg, 20000, 20000},
        {"text", "these bytes are no picture at all", std::nullopt, 0, 0},
        {"empty", "", std::nullopt, 0, 0},
        {"truncated png", encodePng(10, 10).substr(0, 20), std::nullopt, 0, 0},
        {"jpeg without a frame", jpeg.substr(0, 4), std::nullopt, 0, 0},
        {"zero width", pngHeaderOnly(0, 10), std::nullopt, 0, 0},
        {"png chunk past the end", photoservice::hostileImage(photoservice::HostileImage::PngChunkPastEnd), std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = ImageDecoder::readHeader(c.bytes);
        ASSERT_EQ(header.has_value(), c.format.has_value());
        if (!header) continue;
        EXPECT_EQ(header->format, *c.format);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
    }
}

TEST(ImageDecoderTest, HostileImagesFailAtOnce) {
    for (auto kind : photoservice::HOSTILE_IMAGES) {
        const std::string bytes = photoservice::hostileImage(kind);
        SCOPED_TRACE(testing::Message() << "hostile image " << int(kind) << ", " << bytes.size() << " bytes");
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(decodesWithin(bytes, std::chrono::seconds(10)), std::optional<bool>(false));
    }
    EXPECT_EQ(photoservice::hostileImage(photoservice::HostileImage::PngChunkPastEnd).size(), 41u);
    // A text chunk that claims the most a chunk may (2 GB) was allocated before its bytes were missed.
    std::string claimsTwoGigabytes = photoservice::hostileImage(photoservice::HostileImage::PngTextPastEnd);
    claimsTwoGigabytes.replace(33, 4, "\x7F\xFF\xFF\xFF");
    EXPECT_EQ(decodesWithin(claimsTwoGigabytes, std::chrono::seconds(10)), std::optional<bool>(false));
    EXPECT_FALSE(ImageDecoder::readHeader(claimsTwoGigabytes));
}

TEST(ImageDecoderTest, DecodesCompletelyAndRefusesWhatIsTooLargeOrBroken) {
    Bitmap jpeg = ImageDecoder::decodeNow(encodeJpeg(612, 612, 0x808080));
    ASSERT_EQ(jpeg.width(), 612);
    ASSERT_EQ(jpeg.height(), 612);
    std::uint32_t pixel = jpeg.getPixel(300, 300);
    EXPECT_EQ(pixel >> 24, 255u);
    EXPECT_NEAR(int(pixel & 0xFF), 0x80, 3);

    Bitmap png = ImageDecoder::decodeNow(encodePng(4096, 1, 0x00FF00));
    EXPECT_EQ(png.width(), 4096);
    EXPECT_EQ(png.getPixel(4095, 0), 0xFF00FF00u);

    // Straight alpha from the codec arrives premultiplied, inside the border.
    Bitmap webp = ImageDecoder::decodeNow(encodeWebp(8, 6, true, 0x80), 1);
    ASSERT_EQ(webp.width(), 10);
    ASSERT_EQ(webp.height(), 8);
    EXPECT_EQ(webp.getPixel(0, 0), 0u);
    const std::uint32_t translucent = webp.getPixel(4, 4);
    EXPECT_EQ(translucent >> 24, 0x80u);
    EXPECT_NEAR(int((translucent >> 16) & 0xFF), 0x33, 2);
    EXPECT_NEAR(int(translucent & 0xFF), 0xCC, 2);

    EXPECT_TRUE(ImageDecoder::decodeNow(pngHeaderOnly(4097, 1)).isNull());
    EXPECT_TRUE(ImageDecoder::decodeNow(pngHeaderOnly(1, 30000)).isNull());
    EXPECT_TRUE(ImageDecoder::decodeNow(pngHeaderOnly(64, 64)).isNull());  // header fine, no pixels
    // A cut JPEG may decode partly (the codec fills the rest) but must not bring anything down.
    std::string cut = encodeJpeg(64, 64);
    Bitmap partial = ImageDecoder::decodeNow(cut.substr(0, cut.size() / 3));
    EXPECT_TRUE(partial.isNull() || partial.width() == 64);
}

TEST(ImageDecoderTest, DeliversOnTheEventThreadOnlyWhileTheOwnerLives) {
    TaskQueue tasks;
    ImageDecoder decoder(tasks, 2);
    auto owner = std::make_shared<int>(0);
    auto gone = std::make_shared<int>(0);
    int delivered = 0, failed = 0, lateDeliveries = 0;
    const std::thread::id eventThread = std::this_thread::get_id();
    decoder.decode(encodePng(20, 20), owner, [&](Bitmap bitmap) {
        EXPECT_EQ(std::this_thread::get_id(), eventThread);
        EXPECT_EQ(bitmap.width(), 20);
        ++delivered;
    });
    decoder.decode("junk", owner, [&](Bitmap) { ++delivered; }, [&] { ++failed; });
    decoder.decode(encodePng(20, 20), gone, [&](Bitmap) { ++lateDeliveries; }, [&] { ++lateDeliveries; });
    gone.reset();
    ASSERT_TRUE(test::runUntil(tasks, [&] { return delivered == 1 && failed == 1 && decoder.pending() == 0; }));
    tasks.drain();
    EXPECT_EQ(lateDeliveries, 0);
}

TEST(ImageDecoderTest, DestroyingTheDecoderDropsTheWorkNotStarted) {
    TaskQueue tasks;
    auto owner = std::make_shared<int>(0);
    const std::string bytes = encodeJpeg(1500, 1500);
    int delivered = 0;
    {
        ImageDecoder decoder(tasks, 1);
        for (int i = 0; i < 50; ++i) decoder.decode(bytes, owner, [&](Bitmap) { ++delivered; });
    }
    tasks.drain();
    EXPECT_LT(delivered, 50);
}

// Two images that once pinned both decoders, then a good one: it still arrives.
TEST(ImageDecoderTest, HostileImagesLeaveTheWorkersFree) {
    TaskQueue tasks;
    ImageDecoder decoder(tasks, 2);
    auto owner = std::make_shared<int>(0);
    int failed = 0, delivered = 0;
    for (auto kind : photoservice::HOSTILE_IMAGES)
        decoder.decode(photoservice::hostileImage(kind), owner, [&](Bitmap) { ++delivered; }, [&] { ++failed; });
    decoder.decode(encodePng(20, 20), owner, [&](Bitmap) { ++delivered; });
    ASSERT_TRUE(test::runUntil(tasks, [&] { return delivered == 1 && failed == int(std::size(photoservice::HOSTILE_IMAGES)); }));
}

TEST(ImageDecoderTest, DestroyingTheDecoderNeverWaitsForARunningDecode) {
    TaskQueue tasks;
    auto owner = std::make_shared<int>(0);
    auto gate = std::make_shared<test::Gate>();
    auto started = std::make_shared<std::promise<void>>();
    bool delivered = false;
    auto decoder = std::make_unique<ImageDecoder>(tasks, 1);
    decoder->submit([gate, started] {
        started->set_value();
        gate->wait();
        return Bitmap(4, 4);
    }, owner, [&](Bitmap) { delivered = true; });
    started->get_future().wait();
    auto destroyed = std::async(std::launch::async, [&] { decoder.reset(); });
    const bool returned = destroyed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    gate->open();
    destroyed.wait();
    EXPECT_TRUE(returned);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tasks.drain();
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace halvane::runtime
