/*
 * Checks that image headers are recognised from raw bytes, that decoding answers pictures that are
 * too large or have no pixels with a null bitmap, and that the asynchronous decoder hands its
 * results over through a task queue. The pictures are encoded on the spot or put together byte by
 * byte. Callbacks run on the test's own thread when the queue is drained, so plain counters
 * suffice.
 */
#include "runtime/ImageDecoder.h"

#include "graphics/ImageFixtures.h"
#include "runtime/TaskQueue.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>

namespace halvane::runtime {
namespace {

using test::encodeJpeg;
using test::encodePng;
using test::pngHeaderOnly;

// Lays out 20 bytes of container and chunk header, then the payload, then zeros up to 40 bytes.
// The chunk name must have four characters, or the payload would shift. The explicit length of 4
// keeps the zero bytes at which a C string would end.
std::string webp(const char* chunk, std::initializer_list<unsigned char> payload) {
    std::string bytes = "RIFF";
    bytes += std::string("\x40\0\0\0", 4);
    bytes += "WEBP";
    bytes += chunk;
    bytes += std::string("\x20\0\0\0", 4);
    for (unsigned char b : payload) bytes.push_back(char(b));
    bytes.resize(40, '\0');
    return bytes;
}

TEST(ImageDecoderTest, HeadersDeclareTheirFormatAndSize) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ImageHeader::Format> format;
        int width, height;
    };
    const std::string jpeg = encodeJpeg(300, 120);
    // In the lossless case the four bytes after 0x2F read little-endian as 0x0077C27F: the low 14
    // bits are 639 and the next 14 are 479, each one less than the size. In the extended case
    // 0x1387 is 4999 and 0x270F is 9999.
    const std::vector<Case> cases = {
        {"png", encodePng(257, 31), ImageHeader::Format::Png, 257, 31},
        {"jpeg", jpeg, ImageHeader::Format::Jpeg, 300, 120},
        // Lossy: frame tag, start code, 14-bit width and height.
        {"webp lossy", webp("VP8 ", {0, 0, 0, 0x9D, 0x01, 0x2A, 0x64, 0x00, 0xC8, 0x00}), ImageHeader::Format::Webp, 100, 200},
        // Lossless: signature, then width - 1 and height - 1 in 14 bits each (640 × 480).
        {"webp lossless", webp("VP8L", {0x2F, 0x7F, 0xC2, 0x77, 0x00}), ImageHeader::Format::Webp, 640, 480},
        // Extended: flags, then the canvas width - 1 and height - 1 in 24 bits each.
        {"webp extended", webp("VP8X", {0x10, 0, 0, 0, 0x87, 0x13, 0x00, 0x0F, 0x27, 0x00}), ImageHeader::Format::Webp, 5000, 10000},
        {"text", "these bytes are no picture at all", std::nullopt, 0, 0},
        {"empty", "", std::nullopt, 0, 0},
        {"truncated png", encodePng(10, 10).substr(0, 20), std::nullopt, 0, 0},
        {"jpeg without a frame", jpeg.substr(0, 4), std::nullopt, 0, 0},
        {"zero width", pngHeaderOnly(0, 10), std::nullopt, 0, 0},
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

TEST(ImageDecoderTest, DecodesCompletelyAndRefusesWhatIsTooLargeOrBroken) {
    Bitmap jpeg = ImageDecoder::decodeNow(encodeJpeg(612, 612, 0x808080));
    ASSERT_EQ(jpeg.width(), 612);
    ASSERT_EQ(jpeg.height(), 612);
    std::uint32_t pixel = jpeg.getPixel(300, 300);
    EXPECT_EQ(pixel >> 24, 255u);
    // JPEG is lossy, so the grey may be off by a few steps.
    EXPECT_NEAR(int(pixel & 0xFF), 0x80, 3);

    // A width of 4096 is still accepted, while 4097 below is refused although that picture has a
    // single row.
    Bitmap png = ImageDecoder::decodeNow(encodePng(4096, 1, 0x00FF00));
    EXPECT_EQ(png.width(), 4096);
    EXPECT_EQ(png.getPixel(4095, 0), 0xFF00FF00u);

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
    // The owner goes before the queue has been drained once, so its callbacks must not run even if
    // the picture is already decoded.
    gone.reset();
    ASSERT_TRUE(test::runUntil(tasks, [&] { return delivered == 1 && failed == 1 && decoder.pending() == 0; }));
    // Drains once more so that a late delivery, if one was queued, would be counted.
    tasks.drain();
    EXPECT_EQ(lateDeliveries, 0);
}

TEST(ImageDecoderTest, DestroyingTheDecoderDropsTheWorkNotStarted) {
    TaskQueue tasks;
    auto owner = std::make_shared<int>(0);
    const std::string bytes = encodeJpeg(1500, 1500);
    int delivered = 0;
    {
        // The inner block destroys the decoder before the queue. Some of the 50 pictures may be
        // finished by then, so the test asks only that not all are delivered.
        ImageDecoder decoder(tasks, 1);
        for (int i = 0; i < 50; ++i) decoder.decode(bytes, owner, [&](Bitmap) { ++delivered; });
    }
    tasks.drain();
    EXPECT_LT(delivered, 50);
}

}  // namespace
}  // namespace halvane::runtime
