/*
 * Runs the main list of photo strips on a test stage and checks its collection, its layout, which
 * rows have renderers and how it scrolls. The collection is a title, one row per stream and a
 * spacer, so strip n sits at collection index n + 1. A test fills the list through the fixture,
 * lays it out with stage->validate(), which binds the renderers, then reads back shapes, positions
 * and offsets. Several tests hide the list and show it again: hiding drops the renderers, and
 * showing must bring rows and offsets back.
 */
#include "lists/PhotoStreamsList.h"

#include "ListsFixture.h"
#include "app/Constants.h"
#include "lists/PhotoStreamsListItemRenderer.h"
#include "lists/PhotoStreamsListPhotoStreamItem.h"
#include "lists/PhotoStreamsListVerticalLayout.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/input/SdlInput.h"

#include <SDL.h>

#include <map>

namespace halvane::test {
namespace {

// A title row of a fixed height, so positions are easy to reckon.
class FixedTitle : public TitleItemView {
public:
    // With the gap of 19 after it, this puts the first strip at 119, which the position tests
    // build on.
    void validateSize() override { neededHeight = 100; }
    runtime::ListItem shown;
    void setData(const std::any& data) override { shown = std::any_cast<runtime::ListItem>(data); }
};

class PhotoStreamsListTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        list = makeList();
    }
    // The factory also stores the view in title, so title stays null until the list asks for its
    // view.
    std::shared_ptr<PhotoStreamsList> makeList() {
        auto made = stage->addChild(std::make_shared<PhotoStreamsList>());
        made->init([this] {
            title = std::make_shared<FixedTitle>();
            return title;
        });
        return made;
    }
    // What the collection holds: "T" for the title item, stream ids for strips, "E" for the spacer.
    std::vector<std::string> shape() const {
        // Reads the active provider, since dataProvider() is empty while the list is hidden. An
        // item of no known kind prints as "?", which fails the comparison.
        std::vector<std::string> result;
        for (const auto& item : list->getActiveDataProvider()->items()) {
            if (auto strip = item.get<PhotoStreamsListPhotoStreamItem>()) {
                result.push_back(strip->photoStream->id);
            } else if (item == list->titleItem) {
                result.push_back("T");
            } else {
                result.push_back(item.text() == "Empty" ? "E" : "?");
            }
        }
        return result;
    }
    // User i's newest photo is i hours older than u0's (3.6e6 ms an hour), so the strips run from
    // newest to oldest. The closing validate binds the renderers that rendererOf looks up.
    std::vector<std::shared_ptr<TestUser>> addUsers(int count, int photosEach = 3) {
        std::vector<std::shared_ptr<TestUser>> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(user("u" + std::to_string(i), photosEach, 1.4e12 - i * 3.6e6));
            list->addPhotoStream(made.back());
        }
        stage->validate();
        return made;
    }
    // Takes a collection index: 0 is the title, 1 the first strip. Null means the row is not
    // bound, which tests rely on.
    PhotoStreamsListItemRenderer* rendererOf(int collectionIndex) {
        return dynamic_cast<PhotoStreamsListItemRenderer*>(list->itemRendererAt(collectionIndex));
    }
    // Counts small bitmaps whose texture is held; a hidden list must bring this to 0.
    int texturesInUse() const {
        int count = 0;
        for (const auto& item : ImageRepository::instance().smallBitmaps()) count += item->bitmapTexture->isInUse();
        return count;
    }

    std::shared_ptr<FixedTitle> title;
    std::shared_ptr<PhotoStreamsList> list;
};

using Shape = std::vector<std::string>;

TEST_F(PhotoStreamsListTest, CollectionKeepsTitleFirstAndSpacerLast) {
    EXPECT_EQ(shape(), (Shape{"T", "E"}));
    auto a = user("a", 1), b = user("b", 1), c = user("c", 1);
    list->addPhotoStream(a);
    EXPECT_EQ(shape(), (Shape{"T", "id-a", "E"}));
    // Index 1 is a place in the collection, right after the title; -1 means after the last strip
    // but before the spacer.
    list->addPhotoStreamAt(b, 1);
    list->addPhotoStreamAt(c, -1);
    EXPECT_EQ(shape(), (Shape{"T", "id-b", "id-a", "id-c", "E"}));
    // Removal counts strips, not collection places: 0 takes out id-b, at collection index 1.
    list->removePhotoStreamAt(0);
    EXPECT_EQ(shape(), (Shape{"T", "id-a", "id-c", "E"}));
    // Past the last strip: neither the title nor the spacer goes.
    list->removePhotoStreamAt(2);
    // With two strips left, strip index 2 would land on the spacer (collection index 3) and -1 on
    // the title (0).
    list->removePhotoStreamAt(-1);
    EXPECT_EQ(shape(), (Shape{"T", "id-a", "id-c", "E"}));

    list->resetListDataProvider(std::string("Mentions"));
    EXPECT_EQ(shape(), (Shape{"T", "E"}));
    EXPECT_EQ(list->titleItem.text(), "Mentions");
}

TEST_F(PhotoStreamsListTest, UsersGoInChronologicallyUnlessListed) {
    const double hour = 3.6e6, t = 1.4e12;
    struct Case {
        const char* what;
        std::string id;
        int photos;
        double newest;
        Shape expected;
    };
    // Strips run newest first, with users without photos last. Given a at t, b at t - hour and
    // none without photos, a newcomer at t - 2 * hour goes past b but stops before none. A tie
    // goes after the strip already there.
    const std::vector<Case> cases = {
        {"already listed, wherever it would sort", "id-b", 5, t + hour, {"T", "id-a", "id-b", "id-none", "E"}},
        {"no photos: last", "id-x", 0, t, {"T", "id-a", "id-b", "id-none", "id-x", "E"}},
        {"newest of all: first", "id-x", 1, t + hour, {"T", "id-x", "id-a", "id-b", "id-none", "E"}},
        {"same time as a: after a", "id-x", 1, t, {"T", "id-a", "id-x", "id-b", "id-none", "E"}},
        {"between b and the user without photos", "id-x", 1, t - 2 * hour, {"T", "id-a", "id-b", "id-x", "id-none", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->resetListDataProvider();
        list->addPhotoStream(user("a", 2, t));
        list->addPhotoStream(user("b", 2, t - hour));
        list->addPhotoStream(user("none", 0));
        auto added = user("x", c.photos, c.newest);
        // Giving a different object the id of b shows that listed users are recognised by id, not
        // by pointer.
        added->id = c.id;
        list->addUserChronologically(added);
        EXPECT_EQ(shape(), c.expected);
    }
    list->resetListDataProvider();
    list->addUserChronologically(user("only", 1));
    EXPECT_EQ(shape(), (Shape{"T", "id-only", "E"}));
}

TEST_F(PhotoStreamsListTest, FirstStripAfterAResetIsTheTypicalItem) {
    auto first = user("first", 1);
    list->addPhotoStream(first);
    list->addPhotoStream(user("second", 1));
    auto typical = list->typicalItem().get<PhotoStreamsListPhotoStreamItem>();
    ASSERT_TRUE(typical);
    EXPECT_EQ(typical->photoStream, first);
    list->resetListDataProvider();
    EXPECT_TRUE(list->typicalItem().empty());
}

TEST_F(PhotoStreamsListTest, LayoutAddsOneRowWhenFewerAreInView) {
    struct Case {
        int minimal;
        std::vector<int> visible;
        int itemCount;
        std::vector<int> expected;
        int minimalAfter;
    };
    // addExtraIndex appends the index after the last one in view or, when that would run past the
    // items, puts one before the first: after {6, 7, 8, 9} of 10 items there is no index 10, so 5
    // goes in front. A lone item or an empty view gets nothing. When more rows are in view than
    // minimalIndicesCount, the count rises to match, as 3 becomes 4.
    const std::vector<Case> cases = {
        {5, {3, 4, 5, 6}, 10, {3, 4, 5, 6, 7}, 5},
        {5, {6, 7, 8, 9}, 10, {5, 6, 7, 8, 9}, 5},
        {5, {1, 2}, 10, {1, 2, 3}, 5},  // one row, however large the shortfall
        {5, {0}, 1, {0}, 5},
        {5, {}, 10, {}, 5},
        {4, {3, 4, 5, 6}, 10, {3, 4, 5, 6}, 4},
        {3, {3, 4, 5, 6}, 10, {3, 4, 5, 6}, 4},
    };
    for (const Case& c : cases) {
        // A new layout per case, because a raised minimalIndicesCount would carry over to the next
        // one.
        PhotoStreamsListVerticalLayout layout;
        layout.minimalIndicesCount = c.minimal;
        std::vector<int> indices = c.visible;
        layout.addExtraIndex(c.itemCount, indices);
        EXPECT_EQ(indices, c.expected);
        EXPECT_EQ(layout.minimalIndicesCount, c.minimalAfter);
    }
}

TEST_F(PhotoStreamsListTest, SpacerLeavesRoomForTheLowestStripsTilt) {
    Constants::initSizeConstants(640, 1100);
    ASSERT_EQ(Constants::DISTANCE_BETWEEN_STRIPS, 22);
    EXPECT_EQ(PhotoStreamsListItemRenderer::spacerHeight(640), 42);
}

TEST_F(PhotoStreamsListTest, RowsInViewPlusOneHaveRenderersAndStripsAreTilted) {
    addUsers(20);
    // Title 100, then strips of 192 with gaps of 19 in a view 960 high: rows 0 to 4 are in view.
    EXPECT_EQ(Constants::STRIP_HEIGHT, 192);
    // Rows start at 0, 119, 330, 541 and 752, and the next would start at 963, just below the
    // view. Five rows are in view and the layout may add one, hence 5 to 6 renderers.
    const auto bound = list->activeItemRenderers();
    EXPECT_GE(bound.size(), 5u);
    EXPECT_LE(bound.size(), 6u);
    ASSERT_TRUE(rendererOf(0) && rendererOf(1));
    EXPECT_EQ(title->parent(), rendererOf(0));
    EXPECT_EQ(title->shown, list->titleItem);
    EXPECT_DOUBLE_EQ(rendererOf(1)->y(), 100 + 19);
    auto strip = rendererOf(1)->photoStreamItemView();
    EXPECT_TRUE(strip->visible());
    EXPECT_DOUBLE_EQ(strip->rotation(), Constants::STRIP_ROTATION);
    EXPECT_EQ(strip->negative()->photoStream()->id, "id-u0");

    // Far down, the title view has left its row and the last strip sits above the spacer.
    list->setVerticalScrollPosition(list->maxVerticalScrollPosition());
    stage->validate();
    EXPECT_EQ(title->parent(), nullptr);
    // Collection index 20 is the twentieth strip, u19, and 21 is the spacer after it.
    auto* last = rendererOf(20);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->photoStreamItemView()->negative()->photoStream()->id, "id-u19");
    auto* spacer = rendererOf(21);
    ASSERT_TRUE(spacer);
    // The spacer uses the same renderer class with its strip hidden, and takes its height from
    // spacerHeight, not from the strip.
    EXPECT_FALSE(spacer->photoStreamItemView()->visible());
    EXPECT_DOUBLE_EQ(spacer->layoutHeight(), PhotoStreamsListItemRenderer::spacerHeight(540));
    EXPECT_LE(list->activeItemRenderers().size(), 6u);
}

TEST_F(PhotoStreamsListTest, ARowThatLeftTheTopStaysBoundWhileItsTurnedEndShows) {
    addUsers(20);
    // Row 1 is the first strip: 119 to 311. Its turned right end reaches lower still.
    const double rowBottom = 100 + 19 + Constants::STRIP_HEIGHT;
    const double overhang = PhotoStreamsListVerticalLayout::turnedOverhang(540);
    EXPECT_GT(overhang, 50);
    // rowBottom is 311. At -5 the upright row still has 5 pixels in view; from there on just its
    // turned end shows, until overhang pixels have gone by. The cases 2 pixels either side of
    // overhang pin the point where the row is let go.
    for (auto [past, bound] : std::vector<std::pair<double, bool>>{{-5, true}, {20, true}, {overhang - 2, true},
                                                                    {overhang + 2, false}}) {
        SCOPED_TRACE(past);
        list->setVerticalScrollPosition(rowBottom + past);
        stage->validate();
        EXPECT_EQ(rendererOf(1) != nullptr, bound);
        EXPECT_LE(list->activeItemRenderers().size(), 6u);
    }
}

TEST_F(PhotoStreamsListTest, HiddenListHoldsNoRenderersAndStripsOnScreenComeBackAtTheirOffsets) {
    auto users = addUsers(12, 12);
    // Waits for textures to be in use, or the 0 expected after hiding would prove nothing.
    ASSERT_TRUE(framesUntil([&] { return texturesInUse() > 0; }));
    auto* strip = rendererOf(2)->photoStreamItemView().get();
    strip->setHorizontalScrollPosition(300);
    EXPECT_EQ(strip->getHorizontalScrollPosition(), 300);
    // Keeps the item itself, since the renderer and its strip view are let go when the list hides.
    auto item = rendererOf(2)->data().get<PhotoStreamsListPhotoStreamItem>();

    // Hiding saves the strip's offset in its item and lets go of renderers, pool and data
    // provider, so no texture stays in use.
    list->setVisible(false);
    EXPECT_TRUE(list->activeItemRenderers().empty());
    EXPECT_EQ(list->pooledItemRendererCount(), 0);
    EXPECT_FALSE(list->dataProvider());
    EXPECT_EQ(texturesInUse(), 0);
    EXPECT_EQ(item->horizontalScrollPosition, 300);
    // Edits while hidden show when the list returns.
    list->addPhotoStream(user("late", 1));

    list->setVisible(true);
    stage->validate();
    ASSERT_TRUE(rendererOf(2));
    EXPECT_EQ(rendererOf(2)->photoStreamItemView()->getHorizontalScrollPosition(), 300);
    // The saved offset is used once and then cleared, or the strip would jump back to 300 each
    // time it returned.
    EXPECT_EQ(item->horizontalScrollPosition, 0);
    EXPECT_EQ(list->stripCount(), 13);

    // A strip that leaves by vertical scrolling and returns starts at 0.
    list->setVerticalScrollPosition(list->maxVerticalScrollPosition());
    stage->validate();
    list->setVerticalScrollPosition(0);
    stage->validate();
    EXPECT_EQ(rendererOf(2)->photoStreamItemView()->getHorizontalScrollPosition(), 0);
}

TEST_F(PhotoStreamsListTest, ACoveredListComesBackWithItsRowsWhereTheyWere) {
    // Scrolled past the title row (100, shorter than a strip's 192 + 19), which is then unbound:
    // the rows must not come back placed as if it were a strip.
    struct Case {
        const char* name;
        int hides;             // a stacked screen hides the covered list again
        int insertedAbove;     // strips added above the view while hidden
        double shift;          // how far the rows then move down
        bool refreshed = false;  // the strips loaded anew while hidden
    };
    // One strip and the gap after it: 192 + 19 = 211.
    const double pitch = Constants::STRIP_HEIGHT + Constants::DISTANCE_BETWEEN_STRIPS;
    for (const Case& c : std::vector<Case>{{"once", 1, 0, 0}, {"stacked", 2, 0, 0}, {"edited", 1, 1, pitch}, {"refreshed", 1, 0, 0, true}}) {
        SCOPED_TRACE(c.name);
        list->resetListDataProvider();
        addUsers(12);
        list->setVerticalScrollPosition(700);
        stage->validate();
        // Makes sure the title row is unbound at 700, the state this test is about.
        ASSERT_FALSE(rendererOf(0));
        std::map<std::string, double> before;
        for (auto* renderer : list->activeItemRenderers()) {
            // Keyed by stream id, not by row or pointer: an inserted strip shifts the rows, and a
            // refresh makes new stream objects with the same ids. localToGlobal gives the place on
            // the stage, with the scroll counted in.
            if (auto item = renderer->data().get<PhotoStreamsListPhotoStreamItem>())
                before[item->photoStream->id] = renderer->displayObject()->localToGlobal({0, 0}).y;
        }

        // Hiding twice and showing once must end like hiding once.
        for (int i = 0; i < c.hides; ++i) list->setVisible(false);
        if (c.refreshed) {
            list->resetListDataProvider();
            for (int i = 0; i < 12; ++i) list->addPhotoStream(user("u" + std::to_string(i), 3, 1.4e12 - i * 3.6e6));
        }
        // Collection index 1 is above the view. The scroll position stays at 700, so the rows in
        // view move down by one pitch, 211.
        for (int i = 0; i < c.insertedAbove; ++i) list->addPhotoStreamAt(user("new" + std::to_string(i), 1), 1);
        list->setVisible(true);
        stage->validate();

        EXPECT_EQ(list->verticalScrollPosition(), 700);
        int compared = 0;
        for (auto* renderer : list->activeItemRenderers()) {
            auto item = renderer->data().get<PhotoStreamsListPhotoStreamItem>();
            // Rows that were not bound before hiding have nothing to compare with; the check on
            // compared below keeps the loop from passing with too few rows.
            if (!item || !before.contains(item->photoStream->id)) continue;
            SCOPED_TRACE(item->photoStream->id);
            EXPECT_DOUBLE_EQ(renderer->displayObject()->localToGlobal({0, 0}).y, before[item->photoStream->id] + c.shift);
            ++compared;
        }
        EXPECT_GE(compared, 3);
    }
}

TEST_F(PhotoStreamsListTest, ResetWhileHiddenAndLoadUsersKeepTheVerticalPosition) {
    addUsers(10);
    list->setVerticalScrollPosition(500);
    stage->validate();
    list->setVisible(false);
    // A list with just its title and spacer is too short for position 500, so the position has to
    // outlast the reset until the new strips are in.
    list->resetListDataProvider();
    for (int i = 0; i < 10; ++i) list->addPhotoStream(user("v" + std::to_string(i), 1));
    list->setVisible(true);
    stage->validate();
    EXPECT_EQ(list->verticalScrollPosition(), 500);
    EXPECT_EQ(list->photoStreams().front()->id, "id-v0");

    std::vector<std::shared_ptr<User>> users;
    for (int i = 0; i < 10; ++i) users.push_back(user("w" + std::to_string(i), 1));
    list->loadUsers(users);
    EXPECT_EQ(list->verticalScrollPosition(), 500);
    EXPECT_EQ(list->stripCount(), 10);
    EXPECT_EQ(list->photoStreams().back()->id, "id-w9");
}

TEST_F(PhotoStreamsListTest, VerticalDragWaitsForAScrollingStrip) {
    addUsers(10);
    InputDriver input(*stage);
    auto stripScrolls = ScrollingManager::hold(ScrollingManager::List::Small);
    input.drag({270, 700}, {270, 300}, 10);
    EXPECT_EQ(list->verticalScrollPosition(), 0);
    EXPECT_FALSE(ScrollingManager::isMainListScrolling());

    stripScrolls.release();
    input.press(270, 700);
    // Moves step by step instead of calling drag(), so the flag can be read while the pointer is
    // still down. Ten steps of 40 lead from 700 to 300.
    for (int i = 1; i <= 10; ++i) input.moveTo(270, 700 - 40 * i);
    EXPECT_GT(list->verticalScrollPosition(), 0);
    EXPECT_TRUE(ScrollingManager::isMainListScrolling());
    input.release(270, 300);
    frames(300);
    EXPECT_FALSE(list->isScrolling());
    EXPECT_FALSE(ScrollingManager::isMainListScrolling());
}

TEST_F(PhotoStreamsListTest, WheelScrollsTheListOrTheStripUnderThePointer) {
    addUsers(10, 20);
    runtime::SdlInput input(540, 960);
    runtime::NativeOverlay nativeStage;
    // Sends a wheel turn all the way from SDL event to list, then runs 30 frames so the scroll can
    // take effect. ASSERT_TRUE returns from the lambda alone, so the test itself goes on after a
    // failure here.
    auto turn = [&](float dx, float dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.preciseX = dx;
        event.wheel.preciseY = dy;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = 100;
        event.wheel.mouseY = 200;  // on the first strip
        ASSERT_TRUE(input.handle(event));
        input.deliver(*stage, nativeStage, 0);
        frames(30);
    };
    auto* strip = rendererOf(1)->photoStreamItemView()->negative().get();
    turn(0, -1);  // towards the user: down the list
    EXPECT_GT(list->verticalScrollPosition(), 0);
    EXPECT_EQ(strip->getHorizontalScrollPosition(), 0);

    list->setVerticalScrollPosition(0);
    stage->validate();
    // Looked up again, as scrolling away and back may have given row 1 another view.
    strip = rendererOf(1)->photoStreamItemView()->negative().get();
    turn(1, 0);
    EXPECT_GT(strip->getHorizontalScrollPosition(), 0);
    EXPECT_EQ(list->verticalScrollPosition(), 0);
}

TEST_F(PhotoStreamsListTest, DisposingTheListDisposesItsTitleView) {
    // The fixture's own pointer keeps the title view in memory, so its state can be read after the
    // list has disposed of it.
    list->removeFromParent(true);
    EXPECT_TRUE(title->isDisposed());
}

}  // namespace
}  // namespace halvane::test
