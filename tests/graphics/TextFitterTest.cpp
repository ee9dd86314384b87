/*
 * Compares the font size found by TextFitter with that of a plain reference that shrinks one unit
 * at a time. The words helper builds repeatable text, and shrinkOneByOne lays it out at falling
 * sizes, measuring height through the fitter's own stackLines so that both judge a fit alike. The
 * first test runs the two over a table of boxes and also bounds the fitter's layout count. The
 * others check that repeated requests cost no new layout, and that FTELabel arrives at the same
 * size as the reference.
 */
#include "graphics/TextFitter.h"

#include "graphics/FTELabel.h"
#include "LabelStage.h"

#include <gtest/gtest.h>

#include <string>

namespace halvane::test {
namespace {

// Word i is pool[i % 12], with a line feed before each i that is a positive multiple of 17. So
// words(20) has one hard break, before word 17, which is pool[5], "#travel".
std::string words(int count) {
    const char* const pool[] = {"harbour", "light", "😀", "@marta_k", "boats", "#travel", "over", "the", "gulls",
                                "a", "morning", "coffee"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += (i % 17 == 0) ? "\n" : " ";
        text += pool[i % 12];
    }
    return text;
}

// The size a one-unit-at-a-time shrink reaches, and how many layouts it takes.
std::pair<int, int> shrinkOneByOne(const std::string& text, runtime::TextFormat format, int maxWidth, int maxHeight,
                                   int fullSize) {
    int layouts = 0;
    for (int size = std::max(1, fullSize);; --size) {
        format.size = size;
        runtime::TextLayout layout(text, format, maxWidth);
        ++layouts;
        std::vector<runtime::Point> origins;
        int total = 0;
        TextFitter::stackLines(layout, origins, total);
        // Size 1 ends the loop even when the text is still too tall, so the returned size can be
        // one that does not fit. Going from 40 down to 1 counts 40 layouts.
        if (total <= maxHeight || size == 1) return {size, layouts};
    }
}

TEST(TextFitterTest, ReachesTheSizeOfTheOneByOneShrinkWithFewerLayouts) {
    struct Case {
        int wordCount, maxWidth, maxHeight, fullSize;
    };
    const Case cases[] = {
        {5, 400, 2048, 26},   // fits at once
        {40, 450, 120, 26},   // shrinks a little
        {200, 450, 300, 26},  // shrinks by about a third
        {200, 1000, 420, 53}, // the overlay's caption at 1080 × 1920
        {200, 300, 40, 40},   // shrinks to the floor of 1
        {1, 200, 3, 30},      // one line taller than the height at any size
        {60, 80, 900, 22},    // a narrow column: many short lines
    };
    for (const Case& c : cases) {
        const std::string text = words(c.wordCount);
        runtime::TextFormat format;
        TextFitter fitter;
        auto fitted = fitter.fit(text, format, c.maxWidth, c.maxHeight, c.fullSize);
        auto [expected, linearLayouts] = shrinkOneByOne(text, format, c.maxWidth, c.maxHeight, c.fullSize);
        SCOPED_TRACE(testing::Message() << c.wordCount << " words in " << c.maxWidth << " x " << c.maxHeight);
        EXPECT_EQ(fitted->size, expected);
        // When the full size fits, the reference needs one layout and the fitter is allowed no
        // more than that. Longer shrinks are capped at 8, however many steps the reference took.
        EXPECT_LE(int(fitter.layoutsMade()), std::min(linearLayouts, 8));
        // An expected size above 1 means the reference stopped because the text fitted. At 1 the
        // text may still be taller than the box, so its height is not checked.
        if (expected > 1) {
            EXPECT_LE(fitted->totalHeight, c.maxHeight);
        }
    }
}

TEST(TextFitterTest, TextShownAgainIsNotLaidOutAgain) {
    TextFitter fitter;
    runtime::TextFormat format;
    const std::string first = words(120), second = words(121);
    auto a = fitter.fit(first, format, 450, 200, 26);
    auto b = fitter.fit(second, format, 450, 200, 26);
    // Taken after both texts have been fitted. Asking for the first again also shows that fitting
    // the second did not push it out.
    const auto made = fitter.layoutsMade();
    EXPECT_EQ(fitter.fit(first, format, 450, 200, 26), a);
    EXPECT_EQ(fitter.fit(second, format, 450, 200, 26), b);
    EXPECT_EQ(fitter.layoutsMade(), made);
    // Another height, width or colour is another fit.
    format.color = 0x777777;
    EXPECT_NE(fitter.fit(first, format, 450, 200, 26), a);
    // A fresh TextFormat drops the colour set above, so this request differs from the one behind a
    // in its height alone, 201 instead of 200.
    EXPECT_NE(fitter.fit(first, runtime::TextFormat{}, 450, 201, 26), a);
}

class FastLabelTest : public LabelStage {};

TEST_F(FastLabelTest, LabelTakesTheFittedSize) {
    auto label = shown(std::make_shared<FTELabel>(22));
    label->setText(words(200));
    label->setMaxSize(450, 300);
    label->validate();
    runtime::TextFormat format;
    // The reference starts from the label's constructor size, 22, and uses the same 450 × 300 box.
    EXPECT_EQ(label->renderedFontSize(), shrinkOneByOne(words(200), format, 450, 300, 22).first);
    EXPECT_LE(label->height(), 300);
}

}  // namespace
}  // namespace halvane::test
