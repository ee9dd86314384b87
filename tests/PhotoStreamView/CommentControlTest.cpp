/*
 * Checks the comment row and the photo header as display objects: where their parts land for a
 * given size, what a clone carries over, when a caption reacts to a tap, and how the picture
 * replaces its placeholder. The controls are placed on the fixture's stage and validated by hand,
 * so positions can be read without running a frame. Pictures come from the fixture's image host,
 * and taps on captions end up in the recording navigator.
 */
#include "PhotoStreamView/CommentControl.h"

#include "CommentsFixture.h"
#include "PhotoStreamView/CommentsViewCommentControl.h"
#include "PhotoStreamView/PhotoOverlayTitle.h"

#include <cmath>

namespace halvane::test {
namespace {

class CommentControlTest : public CommentsTest {
protected:
    // Lays the control out at once, so the caller can read positions straight away. Data set after
    // this call needs another validate(), as the clone and placeholder tests do.
    template <class T>
    std::shared_ptr<T> shown(std::shared_ptr<T> control, int width, int height) {
        stage->addChild(control);
        control->setExplicitSize(width, height);
        control->validate();
        return control;
    }
};

TEST_F(CommentControlTest, HeaderTextsTakeTheWholeWidthWithoutAPicture) {
    const int width = 520, height = 150;
    const int gap = int(std::lround(width * 0.01));
    struct Case {
        std::string pictureURL;
        int columnX;
    };
    // The picture takes a square as tall as the header, so beside it the text column starts at 150
    // + 5 = 155, and without it at 5. The gap is 520 * 0.01 = 5.2, rounded to 5.
    const Case cases[] = {{"", gap}, {host.image(150, 150, 3), height + gap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictureURL);
        auto header = std::make_shared<PhotoOverlayTitle>();
        header->setData(c.pictureURL, "A caption long enough to wrap onto a second line of the header, or more",
                        "anna", 1.4e12, {});
        shown(header, width, height);
        EXPECT_EQ(header->getCaption()->x(), c.columnX);
        EXPECT_EQ(header->getUserNameAndTimeLabel()->x(), c.columnX);
        EXPECT_LE(header->getCaption()->width(), width - c.columnX);
        // The line sits at the bottom, the caption in the space above it.
        const auto& line = *header->getUserNameAndTimeLabel();
        EXPECT_EQ(line.y() + line.height(), height);
        EXPECT_LE(header->getCaption()->y() + header->getCaption()->height(), line.y());
        EXPECT_EQ(header->getProfilePicture()->visible(), !c.pictureURL.empty());
    }
}

TEST_F(CommentControlTest, CloneShowsTheSameAndTheHeaderTakesTheSize) {
    UsersAndTags mentions;
    mentions.load("hello @Bob and #Sea");
    auto original = shown(std::make_shared<CommentsViewCommentControl>(), 480, 64);
    original->setData(host.image(150, 150, 4), "hello @Bob and #Sea", "carla", 1.0, mentions);
    original->validate();

    auto copy = std::make_shared<PhotoOverlayTitle>();
    copy->clone(*original);
    stage->addChild(copy);
    copy->validate();
    EXPECT_EQ(copy->profilePictureURL(), original->profilePictureURL());
    EXPECT_EQ(copy->getCaption()->getText(), "hello @Bob and #Sea");
    // The line as it stood, not recomputed from a time.
    EXPECT_EQ(copy->getUserNameAndTimeLabel()->getText(), original->userNameAndTimeText());
    // The names are compared in lower case, though the caption writes Bob with a capital.
    EXPECT_EQ(copy->usersAndTags().userNames, (std::vector<std::string>{"bob"}));
    EXPECT_EQ(copy->explicitWidth(), 480);
    EXPECT_EQ(copy->explicitHeight(), 64);
    EXPECT_TRUE(copy->getCaption()->touchable());

    // A plain control keeps its own size.
    auto plain = std::make_shared<CommentsViewCommentControl>();
    plain->clone(*original);
    // Nothing has given this control a size, so its width reads -1; had clone() copied the size
    // here, it would read 480.
    EXPECT_EQ(plain->explicitWidth(), -1);
}

TEST_F(CommentControlTest, CaptionOpensMentionsOnlyWhenItHasSome) {
    struct Case {
        std::string text;
        std::vector<std::string> userNames, tags;
    };
    // @Bob and @bob differ only in case and count as one name, so the second text yields a single
    // user and a single tag.
    const Case cases[] = {
        {"no mentions at all, just words", {}, {}},
        {"Look @Bob and @bob at #Sea", {"bob"}, {"sea"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The navigator lives through the whole test, so its record is emptied for the size check
        // below to count this case's tap alone.
        navigator.mentions.clear();
        UsersAndTags mentions;
        mentions.load(c.text);
        auto header = std::make_shared<PhotoOverlayTitle>();
        header->setData("", c.text, "anna", 1.4e12, mentions);
        shown(header, 520, 150);
        const bool hasMentions = !c.userNames.empty() || !c.tags.empty();
        EXPECT_EQ(header->getCaption()->touchable(), hasMentions);
        // Both cases tap: a caption without mentions has to let the touch pass and leave the
        // record empty.
        tapOn(*header->getCaption());
        ASSERT_EQ(navigator.mentions.size(), hasMentions ? 1u : 0u);
        if (hasMentions) {
            EXPECT_EQ(navigator.mentions[0].control, header);
            EXPECT_EQ(navigator.mentions[0].userNames, c.userNames);
            EXPECT_EQ(navigator.mentions[0].tags, c.tags);
        }
        // The next case puts its header at the same place on the stage, so this one has to leave
        // first.
        header->removeFromParent(true);
    }
}

TEST_F(CommentControlTest, PlaceholderShowsUntilThePictureArrives) {
    auto row = shown(std::make_shared<CommentsViewCommentControl>(), 480, 64);
    row->setData(host.image(150, 150, 5), "text", "dora", 1.4e12, {});
    row->validate();
    // The picture arrives asynchronously, so right after the layout only the placeholder can be
    // seen.
    EXPECT_TRUE(row->getProfilePicturePlaceholder()->visible());
    ASSERT_TRUE(framesUntil([&] { return row->getProfilePicture()->image() != nullptr; }));
    EXPECT_FALSE(row->getProfilePicturePlaceholder()->visible());
    // The picture square follows the row height of 64, not the 150 pixels of the source image.
    EXPECT_EQ(row->getProfilePictureSize().x, 64);
}

}  // namespace
}  // namespace halvane::test
