/*
 * Checks the path from a font name to a font file, and from a text to the fonts that draw it.
 * Parameterised cases pin the names that resolve to shipped files, while the fallback tests look
 * at unknown names and at scripts the app font cannot draw. The font map is shared by the whole
 * process, so its first creation is raced from several threads.
 */
#include "runtime/text/Fonts.h"
#include "runtime/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace halvane::runtime;


namespace {

struct NameCase {
    const char* name;
    bool bold;
    const char* file;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name << (c.bold ? " bold" : ""); }

class FontNames : public testing::TestWithParam<NameCase> {};

TEST_P(FontNames, ResolveToTheShippedFile) {
    const auto& c = GetParam();
    std::filesystem::path file = Fonts::resolveFile(c.name, c.bold);
    EXPECT_EQ(file.filename(), c.file);
    EXPECT_EQ(file.parent_path(), Fonts::defaultFontsDir());
}

INSTANTIATE_TEST_SUITE_P(AppNames, FontNames,
                         testing::Values(NameCase{"Halvane", false, "OpenSans-Regular.ttf"},
                                         NameCase{"Minimal", false, "Comfortaa-Light.ttf"},
                                         NameCase{"Quicksand Bold", false, "Quicksand-Bold.ttf"},
                                         NameCase{"Quicksand Book", false, "Quicksand-Regular.ttf"},
                                         // Bold text in the app font stays in its family.
                                         NameCase{"Halvane", true, "OpenSans-Regular.ttf"}),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts no spaces in test names, so "Quicksand Bold"
                             // becomes QuicksandBold. The suffix keeps the two "Halvane" cases
                             // apart, since duplicate names are refused too.
                             std::erase(name, ' ');
                             return name + (info.param.bold ? "Bold" : "");
                         });

// The first use may come from several threads at once; all get the one font map.
TEST(Fonts, FirstUseFromManyThreadsMakesOneFontMap) {
    // Sized before any thread starts, so the vector never reallocates and each thread writes only
    // its own element.
    std::vector<PangoFontMap*> maps(8);
    std::vector<std::thread> threads;
    for (auto& map : maps) threads.emplace_back([&map] { map = Fonts::fontMap(); });
    for (auto& thread : threads) thread.join();
    EXPECT_NE(maps[0], nullptr);
    EXPECT_EQ(std::count(maps.begin(), maps.end(), maps[0]), 8);
}

TEST(Fonts, UnknownNameFallsBackToASystemFont) {
    std::filesystem::path file = Fonts::resolveFile("No Such Family");
    EXPECT_FALSE(file.empty());
    EXPECT_NE(file.parent_path(), Fonts::defaultFontsDir());
}

const TextLayout::FontRun* runAt(const std::vector<TextLayout::FontRun>& runs, std::size_t byte) {
    for (const auto& run : runs) {
        // The range is half-open, so a byte on the border of two runs belongs to the later one.
        // The pointer leads into the caller's vector and is valid only as long as that is.
        if (byte >= run.start && byte < run.start + run.length) return &run;
    }
    return nullptr;
}

class FontFallback : public testing::TestWithParam<double> {};

// Scripts and emoji the app font lacks come from other fonts on the same line, at the text's size.
TEST_P(FontFallback, MixedCaptionStaysAtTheTextSize) {
    const double size = GetParam();
    TextFormat format;
    format.size = size;
    const std::string latin = "Hello ", cyrillic = "Привет ", cjk = "你好 ", emoji = "😀";
    TextLayout caption(latin + cyrillic + cjk + emoji, format);
    ASSERT_EQ(caption.lines().size(), 1u);

    auto runs = caption.fontRuns();
    // Offsets count UTF-8 bytes, not characters: the Cyrillic starts at 6, the Chinese at 6 + 13 =
    // 19 and the emoji at 19 + 7 = 26.
    const auto* cyrillicRun = runAt(runs, latin.size());
    const auto* cjkRun = runAt(runs, latin.size() + cyrillic.size());
    const auto* emojiRun = runAt(runs, latin.size() + cyrillic.size() + cjk.size());
    ASSERT_TRUE(cyrillicRun && cjkRun && emojiRun);
    EXPECT_EQ(cyrillicRun->family, "Open Sans");
    EXPECT_NE(cjkRun->family, "Open Sans");
    EXPECT_EQ(emojiRun->family, "Noto Color Emoji");

    EXPECT_LT(caption.height(), 1.6 * size);
    // Laid out alone, so the ink measured belongs to the fallback font. At size 22 it must be
    // between 15.4 and 30.8 high.
    for (const std::string& text : {emoji, std::string("你好")}) {
        Rectangle ink = TextLayout(text, format).inkBounds();
        EXPECT_GT(ink.height, 0.7 * size) << text;
        EXPECT_LT(ink.height, 1.4 * size) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FontFallback, testing::Values(13.0, 22.0, 44.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "px";
                         });

}  // namespace
