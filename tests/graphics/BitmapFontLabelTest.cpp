/*
 * Lays out text as images taken from a shared character atlas and checks positions, wrapping and
 * size. label() builds a label from atlas, text and width and passes it through shown(), after
 * which its children stand in text order. A later change of text needs validate() before positions
 * are read again.
 */
#include "graphics/BitmapFontLabel.h"

#include "LabelStage.h"
#include "runtime/display/Image.h"

#include <vector>

using halvane::BitmapFontAtlas;
using halvane::BitmapFontLabel;

namespace {

class BitmapFontLabelTest : public halvane::test::LabelStage {
protected:
    void SetUp() override {
        LabelStage::SetUp();
        // The atlas is given a to h and the space, and the texts in these tests keep to those
        // characters.
        atlas = std::make_shared<BitmapFontAtlas>("Quicksand Bold", 20, 0xFFFFFF, "abcdefgh ");
    }

    std::shared_ptr<BitmapFontLabel> label(const std::string& text, int width) {
        auto result = std::make_shared<BitmapFontLabel>();
        result->setAtlas(atlas);
        result->setText(text);
        result->setExplicitWidth(width);
        return shown(result);
    }

    double advance(char c) const { return atlas->characterRegion(c)->width; }

    std::vector<halvane::runtime::Point> positions(const BitmapFontLabel& l) const {
        std::vector<halvane::runtime::Point> result;
        for (const auto& child : l.children()) result.push_back({child->x(), child->y()});
        return result;
    }

    std::shared_ptr<BitmapFontAtlas> atlas;
};

TEST_F(BitmapFontLabelTest, ComposesOneImagePerCharacter) {
    auto l = label("cab", 1000);
    ASSERT_EQ(l->numChildren(), 3);
    const double rowHeight = atlas->characterRegion('a')->height;
    // A character starts where the widths before it end: c at 0, a after c, b after both.
    EXPECT_EQ(positions(*l), (std::vector<halvane::runtime::Point>{
                                 {0, 0}, {advance('c'), 0}, {advance('c') + advance('a'), 0}}));
    auto* image = dynamic_cast<halvane::runtime::Image*>(l->getChildAt(1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->texture(), atlas->getAtlasTexture('a'));
    EXPECT_DOUBLE_EQ(l->width(), advance('c') + advance('a') + advance('b'));
    EXPECT_DOUBLE_EQ(l->height(), rowHeight);
    EXPECT_EQ(l->debugText(), "cab");
}

// Rows break between any two characters, spaces or not; one that would end exactly at the width
// starts the next row.
TEST_F(BitmapFontLabelTest, WrapsBetweenAnyTwoCharacters) {
    const double rowHeight = atlas->characterRegion('a')->height;
    const double exact = advance('a') + advance('b') + advance('c');
    // int() can only cut the sum down, so c would end at or past the width and has to wrap.
    auto l = label("abcd efgh", int(exact));
    ASSERT_EQ(l->numChildren(), 9);
    auto p = positions(*l);
    EXPECT_EQ(p[0], (halvane::runtime::Point{0, 0}));
    EXPECT_EQ(p[1], (halvane::runtime::Point{advance('a'), 0}));
    EXPECT_EQ(p[2], (halvane::runtime::Point{0, rowHeight}));  // 'c' would end at the width
    for (std::size_t i = 1; i < p.size(); ++i) {
        // A character either stays on its row or starts the next one at x 0, exactly one row
        // lower; no row is skipped.
        EXPECT_TRUE(p[i].y == p[i - 1].y || (p[i].x == 0 && p[i].y == p[i - 1].y + rowHeight)) << i;
    }
    EXPECT_LT(l->width(), exact);

    atlas->distanceBetweenLines = 3;
    // Setting the same text again makes the label lay out anew with the changed distance.
    l->setText("abcd efgh");
    l->validate();
    EXPECT_EQ(positions(*l)[2], (halvane::runtime::Point{0, rowHeight + 3}));
}

TEST_F(BitmapFontLabelTest, WidthNarrowerThanACharacterStacksOnePerRow) {
    const double rowHeight = atlas->characterRegion('a')->height;
    auto l = label("abc", 2);
    auto p = positions(*l);
    ASSERT_EQ(p.size(), 3u);
    // Even the first character is too wide for 2, yet it stays on the first row: no empty row is
    // put before it.
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i], (halvane::runtime::Point{0, i * rowHeight}));
}

TEST_F(BitmapFontLabelTest, SetTextAlwaysLaysOutAgain) {
    auto l = label("abc", 1000);
    auto* before = l->getChildAt(0);
    l->setText("abc");
    // An unchanged text is not skipped: the size turns invalid and validate() builds new images.
    EXPECT_TRUE(l->isSizeInvalid());
    l->validate();
    EXPECT_EQ(l->numChildren(), 3);
    EXPECT_NE(l->getChildAt(0), before);

    l->setText("");
    l->validate();
    EXPECT_EQ(l->numChildren(), 0);
    EXPECT_EQ(l->width(), 0);
    EXPECT_EQ(l->height(), 0);
}

}  // namespace
