/*
 * Builds glyph atlases and checks how characters are packed into one bitmap and found again by
 * code. A region says where a character sits in the bitmap, and its texture is a view of that same
 * region on the shared atlas texture, so the two must agree. String checks depend on decoding
 * UTF-8 into code points, which is tested here as well. The fixture sets the global size constants
 * before an atlas is built and resets them afterwards.
 */
#include "graphics/BitmapFontAtlas.h"

#include "app/Constants.h"

#include <gtest/gtest.h>

#include <map>

using halvane::BitmapFontAtlas;
using halvane::Constants;
using halvane::runtime::Rectangle;

namespace {

// One space, 52 letters, 10 digits and 6 signs make 69 characters. Their codes run from 32 to 122
// with gaps, so range alone can't decide membership.
const char* const USER_NAME_CHARACTERS =
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_[]#@";

class BitmapFontAtlasTest : public testing::Test {
protected:
    void SetUp() override { Constants::initSizeConstants(480, 800); }
    void TearDown() override { Constants::reset(); }

    // The top byte of a pixel is its alpha, so even a faint glyph edge counts as ink.
    static bool hasInk(const halvane::runtime::Bitmap& bitmap, const Rectangle& region) {
        for (int y = int(region.y); y < int(region.bottom()); ++y) {
            for (int x = int(region.x); x < int(region.right()); ++x) {
                if ((bitmap.getPixel(x, y) >> 24) != 0) return true;
            }
        }
        return false;
    }
};

TEST_F(BitmapFontAtlasTest, HoldsEveryCharacterInItsOwnCell) {
    BitmapFontAtlas atlas("Quicksand Bold", 20, 0xFFFFFF, USER_NAME_CHARACTERS);
    ASSERT_EQ(atlas.charactersLength(), 69);
    EXPECT_EQ(atlas.smallestCharCode(), ' ');
    EXPECT_EQ(atlas.biggestCharCode(), 'z');
    EXPECT_LE(atlas.atlasBitmapData().width(), BitmapFontAtlas::MAX_ATLAS_SIZE);
    EXPECT_EQ(atlas.atlas()->width(), atlas.atlasBitmapData().width());

    const auto& bitmap = atlas.atlasBitmapData();
    std::vector<Rectangle> regions;
    for (int code : atlas.characters()) {
        auto region = atlas.characterRegion(code);
        ASSERT_TRUE(region) << char(code);
        EXPECT_GT(region->width, 0);
        EXPECT_GT(region->height, 15);
        EXPECT_LE(region->right(), bitmap.width());
        EXPECT_LE(region->bottom(), bitmap.height());
        EXPECT_EQ(hasInk(bitmap, *region), code != ' ') << char(code);
        auto texture = atlas.getAtlasTexture(code);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->region(), *region);
        EXPECT_EQ(&texture->root(), atlas.atlas().get());
        // Comparing with the earlier regions covers each pair once; an overlap would let one glyph
        // show part of another.
        for (const auto& other : regions) EXPECT_TRUE(other.intersection(*region).isEmpty()) << char(code);
        regions.push_back(*region);
    }
    // Codes inside the range but outside the set have no entry.
    for (int code : {int('!'), int('.'), int('`'), int('\\'), 'z' + 1, ' ' - 1}) {
        // The first four codes fall in gaps of the set; 'z' + 1 = 123 and ' ' - 1 = 31 lie just
        // past either end of the range.
        EXPECT_FALSE(atlas.characterRegion(code)) << code;
        EXPECT_FALSE(atlas.getAtlasTexture(code)) << code;
    }
    // Glyphs are drawn in the atlas colour.
    auto cell = *atlas.characterRegion('H');
    // Alpha is the highest byte, so the numeric maximum prefers the most opaque pixel; full white
    // gives 0xFFFFFFFF.
    std::uint32_t brightest = 0;
    for (int y = int(cell.y); y < int(cell.bottom()); ++y) {
        for (int x = int(cell.x); x < int(cell.right()); ++x) brightest = std::max(brightest, bitmap.getPixel(x, y));
    }
    EXPECT_EQ(brightest, 0xFFFFFFFFu);
}

TEST_F(BitmapFontAtlasTest, WrapsRowsBeforeTheMaximumWidth) {
    BitmapFontAtlas atlas("Quicksand Bold", 60, 0xFFFFFF, USER_NAME_CHARACTERS);
    std::map<double, int> rows;  // top of row → characters in it
    for (int code : atlas.characters()) {
        auto region = *atlas.characterRegion(code);
        EXPECT_LT(region.right(), BitmapFontAtlas::MAX_ATLAS_SIZE);
        ++rows[region.y];
    }
    ASSERT_GE(rows.size(), 3u);
    // Rows are a row height plus the gap apart.
    auto first = rows.begin();
    auto second = std::next(first);
    double cellHeight = atlas.characterRegion('a')->height;
    // A region is 4 units shorter than its row, so 4 is added back before the gap.
    EXPECT_NEAR(second->first - first->first, cellHeight + 4 + BitmapFontAtlas::DISTANCE_BETWEEN_CHARACTERS, 0.01);
}

TEST_F(BitmapFontAtlasTest, ContainsCharactersInString) {
    BitmapFontAtlas atlas("Quicksand Bold", 20, 0xFFFFFF, USER_NAME_CHARACTERS);
    struct Case {
        const char* text;
        bool contained;
    };
    // The dot is within the code range but not in the set, é counts as one code point (0xE9), and
    // the stray byte 0xFF decodes to 0xFFFD.
    for (const Case& c : {Case{"", true}, Case{"john_doe-1983", true}, Case{"[AB]#@ Z9", true},
                          Case{"john.doe", false}, Case{"José", false}, Case{"ü", false}, Case{"a😀", false},
                          Case{"tab\there", false}, Case{"\xff", false}}) {
        EXPECT_EQ(atlas.containsCharactersInString(c.text), c.contained) << c.text;
    }
}

TEST_F(BitmapFontAtlasTest, EmptySetHasNoCharacters) {
    BitmapFontAtlas atlas("Quicksand Bold", 20, 0xFFFFFF, "");
    EXPECT_EQ(atlas.charactersLength(), 0);
    EXPECT_TRUE(atlas.containsCharactersInString(""));
    EXPECT_FALSE(atlas.containsCharactersInString("a"));
    EXPECT_FALSE(atlas.getAtlasTexture('a'));
}

TEST(BitmapFontAtlasCodes, DecodesUtf8) {
    EXPECT_EQ(BitmapFontAtlas::charCodes("aé€😀"), (std::vector<int>{'a', 0xE9, 0x20AC, 0x1F600}));
    // The literal is split because \xffb would be read as a single hex escape. The cut-off
    // sequence e2 82 yields one 0xFFFD per byte.
    EXPECT_EQ(BitmapFontAtlas::charCodes("a\xff" "b\xe2\x82"), (std::vector<int>{'a', 0xFFFD, 'b', 0xFFFD, 0xFFFD}));
}

}  // namespace
