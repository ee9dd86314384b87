/*
 * Checks the image decoder from header reading to delivery of finished bitmaps. Helpers build WebP
 * and PNG files in memory, and these go either straight through readHeader and decodeNow or
 * through a decoder with worker threads. Worker results come back through a TaskQueue that the
 * test's own thread runs, so counters changed in callbacks need no lock. Other tests feed
 * malformed files under a time limit and destroy the decoder while work is queued or running.
 */
#include "runtime/pixels/ImageDecoder.h"

#include "graphics/ImageFixtures.h"
#include "photoservice/ImageGenerator.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/pixels/PixelConversion.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <future>

namespace halvane::runtime {
namespace {

using test::encodeJpeg;
using test::encodePng;
using test::pngHeaderOnly;

// 0x33, 0x66, 0xCC at the given opacity.
std::string encodeWebp(int width, int height, bool lossless, std::uint8_t alpha = 0xFF) {
    std::vector<std::uint8_t> pixels;
    // The encoders called below take their input as B, G, R, A, so the blue byte 0xCC comes first
    // and red 0x33 third.
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {0xCC, 0x66, 0x33, alpha});
    std::uint8_t* out = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessBGRA(pixels.data(), width, height, width * 4, &out)
                                      : WebPEncodeBGRA(pixels.data(), width, height, width * 4, 90, &out);
    // The buffer belongs to the WebP library, so the bytes are copied out before WebPFree releases
    // it.
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// A PNG written by libpng. Each sample is an 8-bit value, stored as v × 257 at a depth of 16, so it
// reads back as exactly v. Texts go into zTXt chunks, half before the pixels and half after.
struct PngShape {
    int width = 1, height = 1, depth = 8, colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::function<std::uint8_t(int x, int y, int channel)> sample = [](int, int, int) { return std::uint8_t(0x80); };
    std::optional<double> gamma;
    int texts = 0;
    std::size_t textSize = 0;
};

// Writes the shape in libpng's required order: header fields, info, pixels, end. No error handler
// is installed, so the shape has to be one that libpng accepts. The depth must be 8 or 16, since
// samples are stored as whole bytes.
std::string writePng(const PngShape& shape) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, std::size_t size) {
            // The io pointer is the address of out, given to png_set_write_fn above, so the file
            // grows in memory.
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(shape.width), png_uint_32(shape.height), shape.depth, shape.colorType,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (shape.gamma) png_set_gAMA(png, info, *shape.gamma);
    std::string filler(shape.textSize, 'x');
    char key[] = "Comment";
    auto addTexts = [&](int count) {
        // The array can be local to the lambda because png_set_text copies the keys and texts into
        // info. A count of 0 adds nothing.
        std::vector<png_text> texts(std::size_t(count), png_text{});
        for (png_text& text : texts) {
            text.compression = PNG_TEXT_COMPRESSION_zTXt;
            text.key = key;
            text.text = filler.data();
            text.text_length = filler.size();
        }
        png_set_text(png, info, texts.data(), count);
    };
    // What is set before png_write_info lands ahead of the pixels; what is added later is written
    // by png_write_end, which leaves out the texts already written. With 5 texts the split is 2
    // and 3.
    addTexts(shape.texts / 2);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info), bytes = shape.depth / 8;
    std::vector<std::vector<png_byte>> rows(std::size_t(shape.height));
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            // Repeating the byte gives the 16-bit value the shape promises: 0x80 becomes 0x8080,
            // which is 128 × 257.
            for (int c = 0; c < channels; ++c) rows[std::size_t(y)].insert(rows[std::size_t(y)].end(), std::size_t(bytes), shape.sample(x, y, c));
        }
        // Taken only once the row is complete, because inserting may move its storage. The outer
        // vector got its full size at the start, so finished rows stay put.
        rowPointers.push_back(rows[std::size_t(y)].data());
    }
    // For an interlaced shape this call makes all seven Adam7 passes itself, so the rows are
    // always given whole.
    png_write_image(png, rowPointers.data());
    addTexts(shape.texts - shape.texts / 2);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Runs the decode on a thread of its own, so a decoder that hangs fails the test instead of stalling it.
std::optional<bool> decodesWithin(const std::string& bytes, std::chrono::seconds limit) {
    // The detached thread can outlive this call, so it shares ownership of the promise and holds
    // its own copy of the bytes. A future taken from a promise does not block when destroyed,
    // unlike one from std::async, so giving up returns at once.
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
        // Must be an ASSERT: the format is dereferenced below, which is valid only if both sides
        // agree that there is a header.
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
        // Compared with an optional holding false, so that neither a timeout (no value) nor a
        // decoded picture (true) passes.
        EXPECT_EQ(decodesWithin(bytes, std::chrono::seconds(10)), std::optional<bool>(false));
    }
    EXPECT_EQ(photoservice::hostileImage(photoservice::HostileImage::PngChunkPastEnd).size(), 41u);
    // A text chunk that claims the most a chunk may (2 GB) was allocated before its bytes were missed.
    std::string claimsTwoGigabytes = photoservice::hostileImage(photoservice::HostileImage::PngTextPastEnd);
    // The signature takes 8 bytes and the IHDR chunk 25, so the next chunk's big-endian length
    // starts at offset 33. 0x7FFFFFFF is the largest length PNG permits.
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
    // JPEG is lossy, so the grey may be off by a few levels; the PNG below has to match exactly.
    EXPECT_NEAR(int(pixel & 0xFF), 0x80, 3);

    Bitmap png = ImageDecoder::decodeNow(encodePng(4096, 1, 0x00FF00));
    EXPECT_EQ(png.width(), 4096);
    EXPECT_EQ(png.getPixel(4095, 0), 0xFF00FF00u);

    // Straight alpha from the codec arrives premultiplied, inside the border.
    Bitmap webp = ImageDecoder::decodeNow(encodeWebp(8, 6, true, 0x80), 1);
    ASSERT_EQ(webp.width(), 10);
    ASSERT_EQ(webp.height(), 8);
    EXPECT_EQ(webp.getPixel(0, 0), 0u);
    // With a border of 1 this is pixel (3, 3) of the picture. Premultiplying rounds: 0x33 at alpha
    // 0x80 is kept as 26 and reads back as 52 instead of 51, hence the tolerance of 2.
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

// Compares alpha and the three colours one by one, so a large error in one cannot hide behind the
// others. The default tolerance leaves room for JPEG loss and for blending while scaling: 0xA8
// against 0xC0 is 24 apart and still passes.
bool near(std::uint32_t pixel, std::uint32_t argb, int tolerance = 24) {
    for (int shift : {0, 8, 16, 24}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((argb >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

TEST(ImageDecoderTest, AFitCropsToTheCentreSquareOrKeepsTheWholePictureCentred) {
    constexpr std::uint32_t red = 0xFF0000, green = 0x00C000;
    struct Case {
        const char* name;
        int width, height;
        SDL_Rect centre;  // the part that must fill the square
        SquareFit fit;
        int side;
        bool jpeg;
    };
    // A crop takes the short side and an inside fit the long one, and neither enlarges. So 400 ×
    // 300 is cropped to 300 and reduced to 256, while 240 × 320 stays at 240; 2000 × 1500 is
    // reduced to 1080, while 480 × 640 keeps 640.
    const Case cases[] = {
        {"wide preview", 400, 300, {50, 0, 300, 300}, {SquareFit::Mode::CropToCentre, 256}, 256, true},
        {"tall preview", 240, 320, {0, 40, 240, 240}, {SquareFit::Mode::CropToCentre, 256}, 240, false},
        {"large wide photo", 2000, 1500, {0, 0, 2000, 1500}, {SquareFit::Mode::Inside, 1080}, 1080, true},
        {"small tall photo", 480, 640, {0, 0, 480, 640}, {SquareFit::Mode::Inside, 1080}, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = test::encodeWithInset(c.width, c.height, red, c.centre, green, c.jpeg);
        Bitmap square = ImageDecoder::decodeNow(bytes, 1, c.fit);
        // The border of 1 lies outside the square on both sides, so picture pixels run from 1 to
        // side. The border itself must stay fully transparent.
        ASSERT_EQ(square.width(), c.side + 2);
        ASSERT_EQ(square.height(), c.side + 2);
        EXPECT_EQ(square.getPixel(0, 0), 0u);
        EXPECT_EQ(square.getPixel(c.side + 1, c.side / 2), 0u);
        if (c.fit.mode == SquareFit::Mode::CropToCentre) {
            // The green centre fills the square to its edges; none of the red sides is left.
            for (int at : {2, c.side / 2, c.side - 1}) {
                EXPECT_TRUE(near(square.getPixel(at, c.side / 2), 0xFF000000u | green)) << at;
                EXPECT_TRUE(near(square.getPixel(c.side / 2, at), 0xFF000000u | green)) << at;
            }
        } else {
            // The whole picture, scaled to the side, with transparent margins across its short side.
            const double scale = double(c.side) / std::max(c.width, c.height);
            // For 2000 × 1500 the scale is 0.54 and the picture 1080 × 810, starting at x = 1, y =
            // 136. For 480 × 640 the scale is 1 and it starts at x = 81, y = 1.
            const int shownWidth = int(std::lround(c.width * scale)), shownHeight = int(std::lround(c.height * scale));
            const int x = 1 + (c.side - shownWidth) / 2, y = 1 + (c.side - shownHeight) / 2;
            EXPECT_TRUE(near(square.getPixel(x, y), 0xFF000000u | green));
            EXPECT_TRUE(near(square.getPixel(x + shownWidth - 1, y + shownHeight - 1), 0xFF000000u | green));
            // A start of 1 means there is no margin in this direction, only the border; otherwise
            // the pixels just outside the picture must be clear on both sides.
            if (x > 1) {
                EXPECT_EQ(square.getPixel(x - 1, c.side / 2), 0u);
                EXPECT_EQ(square.getPixel(x + shownWidth, c.side / 2), 0u);
            }
            if (y > 1) {
                EXPECT_EQ(square.getPixel(c.side / 2, y - 1), 0u);
                EXPECT_EQ(square.getPixel(c.side / 2, y + shownHeight), 0u);
            }
        }
    }
}

TEST(ImageDecoderTest, ASquareThatFitsAlreadyDecodesAsWithoutAFit) {
    for (bool jpeg : {false, true}) {
        // The picture is already square and smaller than either limit, 256 or 1080. The inset sits
        // off centre, so a shifted or mirrored result would differ too.
        const std::string bytes = test::encodeWithInset(150, 150, 0x204080, {10, 20, 30, 40}, 0xE0C010, jpeg);
        const Bitmap plain = ImageDecoder::decodeNow(bytes, 1);
        for (SquareFit fit : {SquareFit{SquareFit::Mode::CropToCentre, 256}, SquareFit{SquareFit::Mode::Inside, 1080}}) {
            const Bitmap fitted = ImageDecoder::decodeNow(bytes, 1, fit);
            ASSERT_EQ(fitted.width(), plain.width());
            ASSERT_EQ(fitted.height(), plain.height());
            // Byte equality shows that no resampling took place, since even a pass at scale 1
            // could change rounding.
            EXPECT_EQ(std::memcmp(fitted.data(), plain.data(), plain.bytes()), 0);
        }
    }
}

// Every text chunk inflating to nearly the most libpng allows (8 MB), before the pixels and after:
// such a file once held a decoder for 30 s, inflating text that nothing shows. It decodes as the
// one pixel it is, and its header reads as well.
TEST(ImageDecoderTest, ThePixelsAreAllAPngCostsHoweverMuchTextItCarries) {
    PngShape shape;
    // Channels 0, 1 and 2 give 0x12, 0x34 and 0x56, which is the colour expected below.
    shape.sample = [](int, int, int c) { return std::uint8_t(0x12 + 0x22 * c); };
    shape.texts = 4;
    shape.textSize = 7'900'000;
    const std::string bytes = writePng(shape);
    // Four texts of 7.9 MB hold one repeated letter and so deflate to very little. The check makes
    // sure that the file itself is small and that any cost would come from inflating.
    ASSERT_LT(bytes.size(), 100'000u);
    Bitmap bitmap = ImageDecoder::decodeNow(bytes);
    ASSERT_EQ(bitmap.width(), 1);
    ASSERT_EQ(bitmap.height(), 1);
    EXPECT_EQ(bitmap.getPixel(0, 0), 0xFF123456u);
    auto header = ImageDecoder::readHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 1);
}

// 16-bit samples are scaled to 8 bits as they are, sRGB unless the file says otherwise, and an
// interlaced image is the same picture as the plain one, row for row.
TEST(ImageDecoderTest, SixteenBitPngsShowTheirOwnValuesInterlacedOrNot) {
    // Every row and column different, alpha from opaque down.
    auto sample = [](int x, int y, int c) {
        // Stays within a byte over the whole 32 × 32 picture: the colours reach at most 248 and
        // alpha goes down to 131. A grey image asks for channel 0 only.
        return std::uint8_t(c == 0 ? x * 8 : c == 1 ? y * 8 : c == 2 ? (x + y) * 4 : 255 - y * 4);
    };
    for (int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB_ALPHA}) {
        SCOPED_TRACE(colorType);
        PngShape shape;
        shape.width = shape.height = 32;
        shape.depth = 16;
        shape.colorType = colorType;
        shape.sample = sample;
        Bitmap plain = ImageDecoder::decodeNow(writePng(shape));
        shape.interlaced = true;
        Bitmap interlaced = ImageDecoder::decodeNow(writePng(shape));
        ASSERT_EQ(plain.width(), 32);
        ASSERT_EQ(plain.height(), 32);
        ASSERT_EQ(interlaced.width(), 32);
        ASSERT_EQ(interlaced.height(), 32);
        const bool gray = colorType == PNG_COLOR_TYPE_GRAY, alpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        int worst = 0, rowsUnlikePlain = 0;
        for (int y = 0; y < 32; ++y) {
            bool same = true;
            for (int x = 0; x < 32; ++x) {
                // A grey PNG has one sample per pixel, which the decoder spreads over all three
                // colours.
                const std::uint32_t r = sample(x, y, 0), g = gray ? r : sample(x, y, 1), b = gray ? r : sample(x, y, 2);
                const std::uint32_t a = alpha ? sample(x, y, 3) : 255;
                // As the bitmap keeps it: premultiplied, read back straight.
                const std::uint32_t expected =
                    straightFromPremultiplied(premultipliedFromStraight(a << 24 | r << 16 | g << 8 | b));
                for (std::uint32_t got : {plain.getPixel(x, y), interlaced.getPixel(x, y)}) {
                    for (int shift = 0; shift < 32; shift += 8)
                        worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((expected >> shift) & 0xFF)));
                }
                same = same && plain.getPixel(x, y) == interlaced.getPixel(x, y);
            }
            rowsUnlikePlain += same ? 0 : 1;
        }
        EXPECT_EQ(worst, 0) << "levels off at worst";
        EXPECT_EQ(rowsUnlikePlain, 0) << "interlaced rows unlike the plain image's";
    }
}

// A declared gamma still counts: linear light at half is sRGB's 186.
TEST(ImageDecoderTest, APngThatDeclaresItsGammaIsShownInSrgb) {
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        PngShape shape;
        shape.depth = depth;
        shape.colorType = PNG_COLOR_TYPE_GRAY;
        // The samples are now linear light. The default sample 0x80 is 128 / 255 = 0.502, which to
        // the power of 1 / 2.2 is 0.731, or 186 of 255.
        shape.gamma = 1.0;
        Bitmap bitmap = ImageDecoder::decodeNow(writePng(shape));
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_NEAR(int(bitmap.getPixel(0, 0) & 0xFF), 186, 1);
        // This gamma already matches the output's, so the sample must come through unchanged.
        shape.gamma = 1 / 2.2;
        EXPECT_EQ(ImageDecoder::decodeNow(writePng(shape)).getPixel(0, 0), 0xFF808080u);
    }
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
    // Callbacks run only when this thread works through the queue, which it has not done yet. So
    // the owner is gone before any delivery, even if a worker has already finished the picture.
    gone.reset();
    ASSERT_TRUE(test::runUntil(tasks, [&] { return delivered == 1 && failed == 1 && decoder.pending() == 0; }));
    // Runs whatever the third decode may still have left in the queue, so that a late callback
    // would be counted.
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
        // One worker faces fifty large pictures, and the scope ends straight after they are
        // queued. Some may be finished by then, so the test asks for fewer than 50 deliveries and
        // not for none.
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
    // More images are queued than there are workers, so one that held its worker for good would
    // keep the count of failures from filling up.
    ASSERT_TRUE(test::runUntil(tasks, [&] { return delivered == 1 && failed == int(std::size(photoservice::HOSTILE_IMAGES)); }));
}

TEST(ImageDecoderTest, DestroyingTheDecoderNeverWaitsForARunningDecode) {
    TaskQueue tasks;
    auto owner = std::make_shared<int>(0);
    // The gate and the promise are shared with the job, which may still be using them after the
    // decoder is gone.
    auto gate = std::make_shared<test::Gate>();
    auto started = std::make_shared<std::promise<void>>();
    bool delivered = false;
    auto decoder = std::make_unique<ImageDecoder>(tasks, 1);
    decoder->submit([gate, started] {
        started->set_value();
        gate->wait();
        return Bitmap(4, 4);
    }, owner, [&](Bitmap) { delivered = true; });
    // Without this wait the job could still be queued, and destroying the decoder would merely
    // drop it instead of meeting a running decode.
    started->get_future().wait();
    // Destroyed on another thread so that a destructor that waits shows up as a timeout instead of
    // blocking the test.
    auto destroyed = std::async(std::launch::async, [&] { decoder.reset(); });
    const bool returned = destroyed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Opened before anything is asserted: a destructor waiting for the job could otherwise never
    // finish, and neither could the wait below.
    gate->open();
    destroyed.wait();
    EXPECT_TRUE(returned);
    // Gives the released job time to finish and post its result, so that draining the queue would
    // reveal a delivery.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tasks.drain();
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace halvane::runtime
