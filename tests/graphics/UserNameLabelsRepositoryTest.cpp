/*
 * Exercises the two kinds of label the repository hands out for user names. A name whose
 * characters are in the atlas gets a bitmap label that is kept and returned again for the same
 * name, while another name gets a new text label on each request. Giving a label back with
 * finishedWithLabel therefore has two outcomes: the bitmap label moves under the repository, and
 * the text label is disposed. The last test replaces the atlas through resize and follows labels
 * made before and after.
 */
#include "graphics/UserNameLabelsRepository.h"

#include "graphics/FTELabel.h"
#include "LabelStage.h"

using halvane::BitmapFontLabel;
using halvane::FTELabel;
using halvane::UserNameLabelsRepository;

namespace {

class UserNameLabelsRepositoryTest : public halvane::test::LabelStage {
protected:
    void SetUp() override {
        LabelStage::SetUp();
        UserNameLabelsRepository::initInstance(*stage);
        UserNameLabelsRepository::instance().resize();
    }
    void TearDown() override {
        // The repository is a child of the stage, so it is reset before the base fixture takes its
        // turn.
        UserNameLabelsRepository::resetInstance();
        LabelStage::TearDown();
    }
    UserNameLabelsRepository& repository() { return UserNameLabelsRepository::instance(); }
};

TEST_F(UserNameLabelsRepositoryTest, SitsHiddenOnTheStageWithAStripWideAtlas) {
    EXPECT_EQ(repository().parent(), stage.get());
    EXPECT_FALSE(repository().visible());
    // Strip 160 high with borders of 12: photos are 136 high.
    EXPECT_EQ(repository().maxLabelWidth(), 136);
    ASSERT_TRUE(repository().atlas());
    EXPECT_EQ(repository().atlas()->charactersLength(), 69);
    EXPECT_EQ(repository().atlas()->textFormat().font, "Quicksand Bold");
    EXPECT_EQ(repository().atlas()->textFormat().color, 0xFFFFFFu);
}

TEST_F(UserNameLabelsRepositoryTest, ComposesAtlasNamesOncePerName) {
    for (const char* name : {"john_doe-83", "[AB]#@", "averyveryverylongusername_from_somewhere"}) {
        auto label = repository().getLabelForUserName(name);
        auto bitmapLabel = std::dynamic_pointer_cast<BitmapFontLabel>(label);
        ASSERT_TRUE(bitmapLabel) << name;
        EXPECT_EQ(bitmapLabel->atlas(), repository().atlas());
        EXPECT_EQ(label->getText(), name);
        // The explicit width is the box the name is set in, 136. The width below is that of the
        // composed characters, which stays smaller even for the long name because it wraps.
        EXPECT_EQ(label->explicitWidth(), 136);
        EXPECT_GT(label->width(), 0);
        EXPECT_LT(label->width(), 136);
        EXPECT_EQ(repository().getLabelForUserName(name), label) << name;
    }
    auto longName = repository().getLabelForUserName("averyveryverylongusername_from_somewhere");
    EXPECT_GT(longName->height(), 2 * repository().atlas()->characterRegion('a')->height);

    // An empty name has no character outside the atlas, so it takes the bitmap path and yields a
    // label of zero size.
    auto empty = repository().getLabelForUserName("");
    EXPECT_TRUE(std::dynamic_pointer_cast<BitmapFontLabel>(empty));
    EXPECT_EQ(empty->width(), 0);
    EXPECT_EQ(empty->height(), 0);
}

// A name with a character outside the atlas gets a fresh white text label, disposed when given back.
TEST_F(UserNameLabelsRepositoryTest, NamesOutsideTheAtlasGetTextLabels) {
    // The characters that rule out the atlas are the full stop, é, ë and ü, and the two kanji.
    for (const char* name : {"john.doe", "José", "zoë_ü", "名前"}) {
        auto label = repository().getLabelForUserName(name);
        auto textLabel = std::dynamic_pointer_cast<FTELabel>(label);
        ASSERT_TRUE(textLabel) << name;
        EXPECT_EQ(textLabel->fontColor(), 0xFFFFFFu);
        EXPECT_EQ(textLabel->fontDescription(), "Halvane");
        EXPECT_EQ(textLabel->renderedFontSize(), 20);
        EXPECT_EQ(label->parent(), nullptr);
        EXPECT_GT(label->width(), 0);
        // A second request while the first label is still in use gives a different object, so
        // disposing one label cannot affect another holder of the same name.
        EXPECT_NE(repository().getLabelForUserName(name), label);

        auto strip = stage->addChild(std::make_shared<halvane::runtime::DisplayObjectContainer>());
        strip->addChild(label);
        // Giving the label back also takes it out of its strip, as the child count below shows.
        repository().finishedWithLabel(label);
        EXPECT_TRUE(label->isDisposed());
        EXPECT_EQ(strip->numChildren(), 0);
    }
}

TEST_F(UserNameLabelsRepositoryTest, GivenBackBitmapLabelsSurviveTheirStrip) {
    auto label = repository().getLabelForUserName("marta_k");
    auto strip = stage->addChild(std::make_shared<halvane::runtime::DisplayObjectContainer>());
    strip->addChild(label);
    // This has to come before the strip is disposed. It moves the label to the repository, so the
    // strip no longer holds it when it goes, and the kept label can be handed out again.
    repository().finishedWithLabel(label);
    strip->removeFromParent(true);
    EXPECT_FALSE(label->isDisposed());
    EXPECT_EQ(label->parent(), &repository());
    EXPECT_EQ(repository().getLabelForUserName("marta_k"), label);
}

TEST_F(UserNameLabelsRepositoryTest, ResizeBuildsANewAtlasAndOldLabelsKeepTheirs) {
    auto before = std::dynamic_pointer_cast<BitmapFontLabel>(repository().getLabelForUserName("first"));
    auto oldAtlas = repository().atlas();
    repository().resize();
    EXPECT_NE(repository().atlas(), oldAtlas);
    EXPECT_EQ(before->atlas(), oldAtlas);
    // A name not requested before, so its label has to be composed after the resize and shows
    // which atlas is then in use.
    auto after = std::dynamic_pointer_cast<BitmapFontLabel>(repository().getLabelForUserName("second"));
    EXPECT_EQ(after->atlas(), repository().atlas());
}

}  // namespace
