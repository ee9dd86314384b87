// The search and users-and-tags screens in the whole app against the stand-in service.
#include "support/RefreshApp.h"

#include "PhotoStreamView/CommentControl.h"
#include "PhotoStreamView/PhotoOverlayTitle.h"
#include "PhotoStreamView/PhotoStreamView.h"
#include "SearchView/SearchView.h"
#include "SearchView/SearchViewUsersListTitleItemView.h"
#include "controls/BackButton.h"
#include "controls/CornerBackButton.h"
#include "graphics/FTELabel.h"
#include "graphics/FTELabelWithUsersAndTags.h"
#include "lists/PhotoStreamsList.h"
#include "model/Tag.h"
#include "model/User.h"
#include "model/UsersAndTags.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/system/AnalyticsService.h"
#include "screens/UsersAndTagsView.h"
#include "screens/UsersAndTagsViewPhotoStreamsListTitleItemView.h"
#include "service/v1/Instagram.h"
#include "shell/MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace halvane::test {
namespace {

using photoservice::FaultKind;

// A pattern, not a plain path: the closing /? makes the last slash optional, so the faults and the
// request count below match the address with or without it.
constexpr const char* SEARCH_PATH = "/v1/users/search/?";

// The app after its first refresh, with no screen above the main list.
class ScreensE2E : public testing::Test {
protected:
    void SetUp() override {
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
    }
    MainWindow& window() { return t.window(); }
    bool untilSettled() {
        return t.framesUntil([&] { return !window().inTransition(); });
    }
    template <class Screen>
    std::shared_ptr<Screen> top() {
        // The cast gives null when the front screen is of another type, so one call checks both
        // that a screen is there and which it is. back() needs a stack that is not empty.
        return std::dynamic_pointer_cast<Screen>(window().displayStack().back());
    }
    // Turns the strips into readable names in list order, @ with userName for a user and # with id
    // for a tag. A stream of another type would be left out, and positions would then no longer
    // match photoStreams().
    static std::vector<std::string> names(const PhotoStreamsList& list) {
        std::vector<std::string> out;
        for (const auto& stream : list.photoStreams()) {
            if (auto user = std::dynamic_pointer_cast<User>(stream)) out.push_back("@" + user->userName);
            if (auto tag = std::dynamic_pointer_cast<Tag>(stream)) out.push_back("#" + tag->id);
        }
        return out;
    }

    RefreshApp t;
};

TEST_F(ScreensE2E, SearchFindsAccountsOpensOneAndTellsWhenNothingOrNoServiceAnswers) {
    window().showSearchView();
    ASSERT_TRUE(untilSettled());
    auto view = window().searchView;
    ASSERT_TRUE(view && top<SearchView>() == view);
    auto row = view->titleRow();
    EXPECT_FALSE(row->searchButton()->enabled());

    const std::string wanted = window().users.front()->userName;
    const runtime::Rectangle box = row->textBox()->getBounds(nullptr);
    // Focus comes from a tap at half height, 5 in from the left edge, because the text queued next
    // goes through the app's input and not straight into the box.
    t.app.tap(box.x + 5, box.y + box.height / 2);
    ASSERT_TRUE(row->textBox()->hasFocus());
    t.app.app().input().enqueueText(wanted);
    t.app.nextFrame();
    EXPECT_TRUE(row->searchButton()->enabled());
    const runtime::Rectangle button = row->searchButton()->getBounds(nullptr);
    t.app.tap(button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(t.framesUntil([&] { return !view->isSearching(); }));
    // A fatal assertion, because front() on an empty vector in the next line would be undefined.
    ASSERT_GE(view->list()->stripCount(), 1);
    EXPECT_EQ(names(*view->list()).front(), "@" + wanted);
    EXPECT_EQ(SearchView::searchCount, 1);

    // A result opens its account's screen; back comes to the results again.
    window().showUserView(view->list()->photoStreams().front());
    ASSERT_TRUE(untilSettled());
    ASSERT_NE(top<PhotoStreamView>(), nullptr);
    window().hidePhotoView();
    ASSERT_TRUE(untilSettled());
    EXPECT_EQ(top<SearchView>(), view);
    EXPECT_EQ(names(*view->list()).front(), "@" + wanted);

    // Calls search directly, past the text box. An empty answer is still a success, so its message
    // differs from the one for the failed request below.
    view->search("zzzz-nobody-zzzz");
    ASSERT_TRUE(t.framesUntil([&] { return !view->isSearching(); }));
    EXPECT_EQ(view->label()->getText(), "No results");

    t.service.addFault(makeFault(SEARCH_PATH, FaultKind::ErrorStatus, 0, 500));
    view->search(wanted);
    ASSERT_TRUE(t.framesUntil([&] { return !view->isSearching(); }));
    EXPECT_TRUE(view->label()->visible());
    EXPECT_EQ(view->label()->getText(), "Search is unavailable, please try again later");
    EXPECT_EQ(view->list()->stripCount(), 0);
    EXPECT_TRUE(t.app.uncaughtErrors().empty());

    // The usage figures count the searches of this activation; the next one counts afresh.
    t.app.app().deactivate();
    // SearchCount is 3: the typed search, the one without results and the one answered with 500,
    // so a failed search counts too. No users-and-tags screen was opened, which leaves the other
    // figure at 0.
    EXPECT_EQ(t.analytics->events("SessionSummary2").back(),
              (runtime::AnalyticsService::Properties{{"UsersAndTagsViewsCount", "0"}, {"SearchCount", "3"}}));
    t.app.app().activate();
    EXPECT_EQ(SearchView::searchCount, 0);
}

TEST_F(ScreensE2E, TheBackKeyLeavesASearchThatRunsAndItsLateAnswerIsIgnored) {
    // FaultKind::None leaves the answer itself alone and adds 700 ms of delay, which keeps the
    // search running while the back key closes the screen.
    t.service.addFault(makeFault(SEARCH_PATH, FaultKind::None, 700));
    window().showSearchView();
    ASSERT_TRUE(untilSettled());
    // Held weakly, since a shared pointer here would keep the view alive after the window lets go
    // of it, and expired() could not become true.
    std::weak_ptr<SearchView> view = window().searchView;
    view.lock()->search(window().users.front()->userName);
    t.app.keyBack();
    ASSERT_TRUE(untilSettled());
    EXPECT_EQ(window().displayStack().size(), 1u);
    EXPECT_EQ(window().searchView, nullptr);
    EXPECT_TRUE(view.expired() || view.lock()->isDisposed());
    // The answer comes in after the screen went.
    ASSERT_TRUE(t.framesUntil([&] { return t.requests(SEARCH_PATH).size() == 1 && Instagram::instance().requestsInFlight() == 0; }));
    ASSERT_TRUE(t.untilIdle());
    EXPECT_TRUE(t.app.uncaughtErrors().empty());
}

TEST_F(ScreensE2E, ADottedMentionOpensThatAccountAndAMereLikenessOpensNone) {
    const std::string dotted = t.service.seedInfo().dottedName;
    const std::string prefix = dotted.substr(0, dotted.find('.'));
    // If the dotted name were ann.lee, the text would read "thanks @ann.lee. and @ann". The inner
    // dot belongs to the name, the one that ends the sentence does not, and @ann has to stay a
    // mention of its own.
    const std::string text = "thanks @" + dotted + ". and @" + prefix;
    UsersAndTags mentions;
    mentions.load(text);
    auto control = std::make_shared<CommentControl>();
    control->setData("", text, "someone", 0, mentions);
    window().showUsersAndTagsView(control, mentions.userNames, mentions.tags);
    ASSERT_TRUE(untilSettled());
    auto view = top<UsersAndTagsView>();
    ASSERT_NE(view, nullptr);
    auto streams = view->list()->photoStreams();
    ASSERT_EQ(streams.size(), 2u);
    // The two strips end differently: the dotted account gets photos, while the prefix runs out
    // with none, so the lookup does not settle for an account whose name merely begins that way.
    ASSERT_TRUE(t.framesUntil([&] { return streams[0]->getPhotoCount() > 0 && streams[1]->noMorePhotos; }));
    EXPECT_EQ(names(*view->list()), (std::vector<std::string>{"@" + dotted, "@" + prefix}));
    EXPECT_EQ(streams[1]->getPhotoCount(), 0);
}

TEST_F(ScreensE2E, MentionsListTheUsersInOrderThenTheTagsUnderACopyOfTheTappedText) {
    // Names a mention can spell out whole.
    std::vector<std::string> plain;
    for (const auto& user : window().users) {
        if (user->userName.find_first_not_of(UsersAndTags::VALID_USERNAME_CHARACTERS) == std::string::npos)
            plain.push_back(user->userName);
    }
    ASSERT_GE(plain.size(), 2u);
    const std::string first = plain[0], second = plain[1];
    // Mentions in upper case and twice lead to one strip each.
    std::string shouted = first;
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, and a plain char can be negative.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    // The second name stands first, so the expected order follows the text and not window().users.
    // Of the six marks, the upper-case name and the repeated one fold into their earlier strips,
    // and #sunset, written third, moves behind the three users.
    const std::string text = "@" + second + " and @" + first + " #sunset @nosuchperson_zz @" + shouted + " @" + second;
    UsersAndTags mentions;
    mentions.load(text);
    auto control = std::make_shared<CommentControl>();
    control->setData("", text, "someone", 0, mentions);

    window().showSearchView();  // one screen below, for the long back
    ASSERT_TRUE(untilSettled());
    window().showUsersAndTagsView(control, mentions.userNames, mentions.tags);
    ASSERT_TRUE(untilSettled());
    auto view = top<UsersAndTagsView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(UsersAndTagsView::viewsCount, 1);
    EXPECT_EQ(names(*view->list()), (std::vector<std::string>{"@" + second, "@" + first, "@nosuchperson_zz", "#sunset"}));

    auto row = std::dynamic_pointer_cast<UsersAndTagsViewPhotoStreamsListTitleItemView>(view->list()->titleItemView());
    ASSERT_TRUE(row && row->header());
    EXPECT_EQ(row->header()->captionText(), text);
    EXPECT_FALSE(row->touchable());
    // Strips fill as their accounts are found; the unknown name stays empty.
    auto streams = view->list()->photoStreams();
    // Index 0 is the second name and index 2 the unknown one, as in the order checked above.
    // Waiting for noMorePhotos matters, since a count of 0 would also hold before the lookup had
    // ended.
    ASSERT_TRUE(t.framesUntil([&] { return streams[0]->getPhotoCount() > 0 && streams[2]->noMorePhotos; }));
    EXPECT_EQ(streams[2]->getPhotoCount(), 0);

    // Touching the copy opens nothing.
    const runtime::Rectangle header = row->header()->getBounds(nullptr);
    t.app.tap(header.x + header.width / 2, header.y + header.height / 2);
    t.app.advance(0.1);
    EXPECT_FALSE(window().inTransition());
    EXPECT_EQ(top<UsersAndTagsView>(), view);

    // A second opening within the refresh finds the same, loaded users.
    window().hideUsersAndTagsView();
    ASSERT_TRUE(untilSettled());
    window().showUsersAndTagsView(control, mentions.userNames, mentions.tags);
    ASSERT_TRUE(untilSettled());
    auto again = top<UsersAndTagsView>();
    // The first view is still held here, so a new object cannot have been given its address and
    // the inequality proves a second screen.
    ASSERT_NE(again, view);
    EXPECT_EQ(again->list()->photoStreams()[0], streams[0]);

    // The long back goes straight to the main list.
    const runtime::Rectangle back = again->backButton()->backButton()->getBounds(nullptr);
    t.app.press(back.x + back.width / 2, back.y + back.height / 2);
    // A long back is a press held past LONG_PRESS_MS. advance takes seconds, hence the division by
    // 1000, and the extra 0.1 carries the hold over the threshold.
    t.app.advance(BackButton::LONG_PRESS_MS / 1000 + 0.1);
    t.app.release(back.x + back.width / 2, back.y + back.height / 2);
    ASSERT_TRUE(untilSettled());
    EXPECT_EQ(window().displayStack().size(), 1u);
    EXPECT_EQ(window().searchView, nullptr);
    EXPECT_TRUE(t.app.uncaughtErrors().empty());

    t.app.app().deactivate();
    // The users-and-tags screen was opened twice. The search screen was opened too, but nothing
    // was searched, so its figure stays at 0.
    EXPECT_EQ(t.analytics->events("SessionSummary2").back(),
              (runtime::AnalyticsService::Properties{{"UsersAndTagsViewsCount", "2"}, {"SearchCount", "0"}}));
}

}  // namespace
}  // namespace halvane::test
