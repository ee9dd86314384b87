/*
 * Drives the share prompt and the contribution offer by tapping real message boxes, then checks
 * the counters, analytics events, store calls and opened addresses that result. The shared
 * instances are built by start, which each test calls itself, and taken down by TearDown; the two
 * table tests run that pair once per case. Time stands still until a test adds to now, which
 * AppData reads through a callback. The store's behaviour comes from a script that the fixture and
 * the purchase service share, so a test can change it before or after start.
 */
#include "shell/Prompts.h"

#include "app/Analytics.h"
#include "app/Constants.h"
#include "controls/LabelButton.h"
#include "controls/LoadingBox.h"
#include "controls/MessageBox.h"
#include "graphics/FTELabel.h"
#include "runtime/store/LocalDatabase.h"
#include "shell/AppData.h"
#include "shell/Contribution.h"
#include "support/RecordingAnalyticsService.h"
#include "support/ScriptedPurchaseService.h"
#include "support/TestApp.h"
#include "support/TestPaths.h"
#include "support/TreeQueries.h"

#include <gtest/gtest.h>

#include <ctime>

namespace halvane {
namespace {

using Script = test::ScriptedPurchaseService::Script;

constexpr double DAY = 24 * 3600 * 1000.0;

// Noon keeps day arithmetic on the intended date: when the clocks change between two test days,
// adding DAY lands on 11:00 or 13:00 of the right day, while a start near midnight could slip to a
// neighbouring one. Months count from 0, so 2 is March.
double localNoon(int day) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = day;
    t.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies; the zero from the
    // initialiser would claim standard time.
    t.tm_isdst = -1;
    return double(std::mktime(&t)) * 1000;
}

// The prompts on a phone (analytics only exist there), with a manual day clock, a scripted store
// and recorded system addresses.
class PromptsTest : public testing::Test {
protected:
    // The order matters: the recorders and the stage must be in place before Prompts is built from
    // them. Called again after TearDown it sets up a new case on the same TestApp, with a new
    // analytics log and a new address recorder.
    void start(const char* platform = "Android") {
        Constants::init(platform);
        Constants::initSizeConstants(480, 800);
        analytics = std::make_shared<test::RecordingAnalyticsService>();
        Analytics::initInstance(analytics);
        MessageBox::setStage(app.app().stagePointer());
        app.app().setSystemUrls(std::make_unique<test::RecordingSystemUrls>(app.app().tasks()));
        // The application owns the recorder; this pointer only looks at it and goes stale when the
        // next start installs another. The cast holds because the line above installed exactly
        // this type.
        urls = static_cast<test::RecordingSystemUrls*>(&app.app().systemUrls());
        // The callback reads the member at each call, so adding to now moves AppData's clock
        // without another start.
        AppData::initInstance(runtime::LocalDatabase::openInDirectory(dir->path()), [this] { return now; });
        Contribution::setEnvironment({[this] { return std::make_shared<test::ScriptedPurchaseService>(app.app().tasks(), store); },
                                      app.app().stagePointer(), settings});
        prompts = std::make_unique<Prompts>(app.app().systemUrls(), settings);
        app.nextFrame();
    }
    // Prompts goes first because it was built from objects the later steps take away, and open
    // boxes are closed while MessageBox still has its stage. The table tests also call this before
    // any start and gtest calls it once more at the end, so each step has to work with nothing set
    // up.
    void TearDown() override {
        prompts.reset();
        Contribution::dispose();
        MessageBox::closeOpenMessageBoxes();
        MessageBox::setStage(nullptr);
        AppData::resetInstance();
        Analytics::resetInstance();
        Constants::reset();
    }

    AppData& appData() { return AppData::instance(); }
    // The box on top, or null.
    MessageBox* topBox() {
        const auto& boxes = MessageBox::openMessageBoxes();
        // The newest box is last in the list. The pointer is valid only while that box stays open.
        return boxes.empty() ? nullptr : boxes.back().get();
    }
    // The marker tells a missing box from a box without text, which gives an empty string.
    std::string text(MessageBox* box) { return box ? box->label()->getText().value_or("") : "<none>"; }
    std::string cancelCaption(MessageBox* box) {
        auto labels = test::findAllOfType<FTELabel>(*box->cancelButton());
        return labels.empty() ? "" : labels.front()->getText().value_or("");
    }
    // The frame before the tap lets a box that has just opened be laid out, so that its button has
    // a real centre. The assertion ends only this helper when no box is open, not the test that
    // called it.
    void answer(bool ok) {
        app.nextFrame();
        auto* box = topBox();
        ASSERT_NE(box, nullptr);
        auto at = test::centerOnStage(ok ? *box->okButton() : *box->cancelButton());
        app.tap(at.x, at.y);
        // The store's and the system's answers come on later turns.
        for (int i = 0; i < 4; ++i) app.nextFrame();
    }
    // Keeps the order of logging and skips the other recorded operations, so a test can compare
    // the whole sequence.
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& call : analytics->calls)
            if (call.operation == "logEvent") names.push_back(call.name);
        return names;
    }

    // Declared first and so destroyed last, after Prompts and the recorders that were built on it.
    // The size matches the one start gives to Constants.
    test::TestApp app{480, 800};
    // Held by pointer so that a table test can swap in an empty folder, and with it an empty
    // database, for each case.
    std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    double now = localNoon(5);
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    std::shared_ptr<Script> store = std::make_shared<Script>();
    PromptSettings settings;
    test::RecordingSystemUrls* urls = nullptr;
    std::unique_ptr<Prompts> prompts;
};

// --- the contribution -----------------------------------------------------------------------------

TEST_F(PromptsTest, EachOutcomeOfTheOfferLogsDispatchesShowsAndCountsAsItShould) {
    using P = Script::Products;
    using B = Script::Purchase;
    struct Case {
        const char* name;
        const char* platform;
        bool accept;
        std::function<void(Script&)> script;
        std::vector<std::string> events;
        const char* dispatched;
        std::string message;
        int offerCount;
        bool contributed;
    };
    const std::string thanks(Contribution::THANKS_MESSAGE), problem(Contribution::FAILURE_MESSAGE);
    // A refusal and a cancelled purchase use up the offer, so the count stays 1; each failure
    // returns it to 0. A failed purchase shows its message on iOS only, while the same script on
    // Android leaves no box.
    const Case cases[] = {
        {"refused", "Android", false, [](Script&) {}, {"ContributionRefused"}, "contributionRefused", "<none>", 1, false},
        {"bought", "Android", true, [](Script&) {}, {"ContributionAccepted", "ContributionSuccessful"},
         "contributionSuccessful", thanks, 1, true},
        {"cancelled in the store", "Android", true, [](Script& s) { s.purchase = B::Cancelled; },
         {"ContributionAccepted", "ContributionCancelled"}, "contributionCancelled", "<none>", 1, false},
        {"set-up fails", "Android", true, [](Script& s) { s.setUpSucceeds = false; },
         {"ContributionAccepted", "ContributionFailed"}, "contributionFailed", "<none>", 0, false},
        {"products fail", "Android", true, [](Script& s) { s.products = P::Failed; },
         {"ContributionAccepted", "ContributionFailed"}, "contributionFailed", "<none>", 0, false},
        {"invalid product", "Android", true, [](Script& s) { s.products = P::Invalid; },
         {"ContributionAccepted", "ContributionFailed"}, "contributionFailed", "<none>", 0, false},
        {"purchase cannot start", "Android", true, [](Script& s) { s.purchaseStarts = false; },
         {"ContributionAccepted", "ContributionFailed"}, "contributionFailed", "<none>", 0, false},
        {"purchase fails", "Android", true, [](Script& s) { s.purchase = B::Fails; },
         {"ContributionAccepted", "ContributionFailed"}, "contributionFailed", "<none>", 0, false},
        {"purchase fails on iOS", "iOS", true, [](Script& s) { s.purchase = B::Fails; },
         {"ContributionAccepted", "ContributionFailed"}, "contributionFailed", problem, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind; in the first pass nothing has been started yet.
        TearDown();
        // Without a new folder the counts saved by one case would reach the next, and the offer
        // count of 1 expected below would come out as 2 after a refusal.
        dir = std::make_unique<test::TempDir>();
        store = std::make_shared<Script>();
        c.script(*store);
        start(c.platform);
        std::vector<std::string> dispatched;
        auto& contribution = Contribution::getInstance();
        // Declared after dispatched and so destroyed before it, while the vector its listeners
        // write to still exists.
        runtime::SubscriptionBag listening;
        for (auto type : {Contribution::CONTRIBUTION_SUCCESSFUL, Contribution::CONTRIBUTION_FAILED,
                          Contribution::CONTRIBUTION_REFUSED, Contribution::CONTRIBUTION_CANCELLED})
            listening += contribution.addEventListener(type, [&dispatched, type] { dispatched.emplace_back(type); });

        contribution.askForContribution();
        EXPECT_EQ(text(topBox()), Contribution::OFFER_MESSAGE);
        // The offer counts as soon as it shows, before any answer.
        EXPECT_EQ(appData().askedToContributeCount, 1);
        answer(c.accept);

        EXPECT_EQ(eventNames(), c.events);
        // Compared as a whole list, so a second event after the right one fails too.
        EXPECT_EQ(dispatched, std::vector<std::string>{c.dispatched});
        EXPECT_EQ(text(topBox()), c.message);
        EXPECT_EQ(appData().askedToContributeCount, c.offerCount);
        EXPECT_EQ(appData().userContributed, c.contributed);
        EXPECT_EQ(contribution.loadingBox(), nullptr);
        EXPECT_TRUE(test::findAllOfType<LoadingBox>(app.stage()).empty());
        if (c.accept) {
            // The count at the moment of acceptance, so it is 1 also in the cases where a failure
            // then brings the stored count back to 0.
            EXPECT_EQ(analytics->events("ContributionAccepted").front().at("AskedCount"), "1");
        }
        // The std::string makes this a comparison of texts; two plain literals would compare
        // addresses.
        if (c.dispatched == std::string("contributionFailed")) {
            EXPECT_FALSE(analytics->events("ContributionFailed").front().at("Error").empty());
        }
    }
}

TEST_F(PromptsTest, ABoughtContributionIsConsumedAndTheLoadingBoxShowsWhileTheStoreWorks) {
    start();
    auto& contribution = Contribution::getInstance();
    EXPECT_EQ(store->calls, (std::vector<std::string>{"chooseStore GooglePlay"}));
    contribution.askForContribution();
    app.nextFrame();
    // Tapped by hand because answer runs four more frames, after which the store has finished and
    // the loading box is gone.
    auto at = test::centerOnStage(*topBox()->okButton());
    app.tap(at.x, at.y);
    app.nextFrame();  // set up
    ASSERT_NE(contribution.loadingBox(), nullptr);
    EXPECT_TRUE(contribution.loadingBox()->visible());
    for (int i = 0; i < 4; ++i) app.nextFrame();
    // The whole conversation in order: one piece is bought, and the order that the purchase
    // returned is consumed last.
    EXPECT_EQ(store->calls, (std::vector<std::string>{"chooseStore GooglePlay", "setUp " + settings.storePublicKey,
                                                      "loadProducts " + settings.contributionProductID,
                                                      "purchase " + settings.contributionProductID + " 1",
                                                      "consume order-1"}));
    // Nothing more is offered to a contributor.
    appData().usedDaysCount = 10;
    // Keeps the share prompt away, so that an empty screen below speaks for the contribution offer
    // alone. Ten used days and a new date would otherwise bring that offer.
    appData().userLiked = true;
    now += DAY;
    MessageBox::closeOpenMessageBoxes();
    prompts->askUserForStuff();
    EXPECT_EQ(text(topBox()), "<none>");
}

TEST_F(PromptsTest, WithoutAStoreTheOfferNeverShowsNorCounts) {
    start("Linux");
    store->supported = false;
    appData().usedDaysCount = 12;
    // The share prompts that open here stay unanswered, which is why the check below goes through
    // each open box and not just the top one.
    for (int day = 0; day < 4; ++day, now += DAY) prompts->askUserForStuff();
    EXPECT_EQ(appData().askedToContributeCount, 0);
    for (const auto& box : MessageBox::openMessageBoxes()) EXPECT_NE(text(box.get()), Contribution::OFFER_MESSAGE);
}

TEST_F(PromptsTest, TheThirdOfferSaysNoAndASecondAcceptanceSkipsTheSetUp) {
    start();
    appData().usedDaysCount = 10;
    appData().userLiked = true;
    // A cancelled purchase uses up an offer without making the user a contributor, so three
    // acceptances in a row can reach the limit. A failure would give the offer back, and a
    // purchase would end the offers at once.
    store->purchase = Script::Purchase::Cancelled;
    const char* captions[] = {"Maybe later", "Maybe later", "No"};
    for (const char* caption : captions) {
        prompts->askUserForStuff();
        ASSERT_EQ(text(topBox()), Contribution::OFFER_MESSAGE);
        EXPECT_EQ(cancelCaption(topBox()), caption);
        // Another refresh the same day offers nothing more.
        prompts->askUserForStuff();
        EXPECT_EQ(MessageBox::openMessageBoxes().size(), 1u);
        answer(true);
        now += DAY;
    }
    // Three acceptances, one set-up: once it has succeeded, later purchases go on without it.
    EXPECT_EQ(std::count_if(store->calls.begin(), store->calls.end(), [](const std::string& call) { return call.starts_with("setUp"); }), 1);
    EXPECT_EQ(std::count_if(store->calls.begin(), store->calls.end(), [](const std::string& call) { return call.starts_with("purchase"); }), 3);
    // The loop has already moved to a fourth day, so it is the count of three that stops the offer
    // here, not the date.
    prompts->askUserForStuff();
    EXPECT_EQ(text(topBox()), "<none>");
}

TEST_F(PromptsTest, AFailedOfferIsGivenBackAndComesAgainAnotherDay) {
    start();
    appData().usedDaysCount = 10;
    appData().userLiked = true;
    store->purchase = Script::Purchase::Fails;
    // Five days go past the limit of three offers, which shows that failed ones are not counted.
    // The caption stays "Maybe later" because each showing is again the first.
    for (int day = 0; day < 5; ++day, now += DAY) {
        prompts->askUserForStuff();
        ASSERT_EQ(text(topBox()), Contribution::OFFER_MESSAGE) << day;
        EXPECT_EQ(cancelCaption(topBox()), "Maybe later");
        answer(true);
        EXPECT_EQ(appData().askedToContributeCount, 0);
    }
}

// --- the share prompt -----------------------------------------------------------------------------

TEST_F(PromptsTest, TheSharePromptComesFromTheFourthDayOncePerDayOfTheMonthThreeTimesAtMost) {
    start();
    appData().usedDaysCount = 3;
    prompts->askUserForStuff();
    EXPECT_EQ(text(topBox()), "<none>");

    appData().usedDaysCount = 4;
    const char* captions[] = {"Maybe later", "Maybe later", "No"};
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        prompts->askUserForStuff();
        ASSERT_EQ(text(topBox()), Prompts::SHARE_MESSAGE);
        EXPECT_EQ(cancelCaption(topBox()), captions[showing]);
        EXPECT_EQ(appData().askedToLikeCount, showing + 1);
        answer(false);
        // The events of earlier showings stay in the log, so the latest is the last one.
        EXPECT_EQ(analytics->events("RefusedFacebook").back().at("AskedCount"), std::to_string(showing + 1));
        // However many refreshes run the same day.
        prompts->askUserForStuff();
        prompts->askUserForStuff();
        EXPECT_EQ(text(topBox()), "<none>");
        // The same day of the next month is the same day.
        now += (showing == 0 ? 31 : 1) * DAY;
        // From 5 March, 31 days lead to 5 April, the same day of the month, and nothing shows. One
        // day more gives 6 April for the second showing, and 7 April follows for the third.
        if (showing == 0) {
            prompts->askUserForStuff();
            EXPECT_EQ(text(topBox()), "<none>");
            now += DAY;
        }
    }
    // It is 8 April by now, a day without a prompt, so only the limit of three holds it back.
    prompts->askUserForStuff();
    EXPECT_EQ(text(topBox()), "<none>");
    EXPECT_EQ(appData().askedToLikeCount, 3);
}

TEST_F(PromptsTest, AcceptingTheSharePromptOpensTheFacebookAppOrElseThePageAndNeverAsksAgain) {
    struct Case {
        const char* platform;
        bool facebookAppInstalled;
        std::string opened;
        const char* event;
    };
    // With the app installed Android opens the page address and iOS the profile address; without
    // it the web page opens.
    const Case cases[] = {
        {"Android", true, settings.facebookAppPageURL(), "SentUserToFacebookApp"},
        {"iOS", true, settings.facebookAppProfileURL(), "SentUserToFacebookApp"},
        {"Android", false, settings.facebookPageURL, "SentUserToFacebookWebpage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.facebookAppInstalled ? " with" : " without") + " the app");
        TearDown();
        dir = std::make_unique<test::TempDir>();
        start(c.platform);
        // Set after start, which installs a new recorder that handles no such scheme yet.
        if (c.facebookAppInstalled) urls->handledSchemes.push_back("fb");
        appData().usedDaysCount = 4;
        prompts->askUserForStuff();
        answer(true);
        // The question put to the system is the same page address in each case, also on iOS, where
        // a different address is then opened.
        EXPECT_EQ(urls->asked, std::vector<std::string>{"fb://page/" + settings.facebookPageID});
        EXPECT_EQ(urls->opened, std::vector<std::string>{c.opened});
        ASSERT_EQ(analytics->events(c.event).size(), 1u);
        const auto properties = analytics->events(c.event).front();
        EXPECT_EQ(properties.at("IsAndroid"), c.platform == std::string("Android") ? "true" : "false");
        EXPECT_EQ(properties.at("IsIOS"), c.platform == std::string("iOS") ? "true" : "false");
        EXPECT_EQ(properties.at("AskedCount"), "1");
        EXPECT_TRUE(appData().userLiked);
        // A new day rules out the once-a-day limit, so the silence comes from userLiked.
        now += DAY;
        prompts->askUserForStuff();
        EXPECT_EQ(text(topBox()), "<none>");
    }
}

TEST_F(PromptsTest, OnTheTenthDayBothPromptsOpenWithTheContributionAbove) {
    start();
    appData().usedDaysCount = 10;
    prompts->askUserForStuff();
    const auto& boxes = MessageBox::openMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(text(boxes[0].get()), Prompts::SHARE_MESSAGE);
    EXPECT_EQ(text(boxes[1].get()), Contribution::OFFER_MESSAGE);
    // The order in the list does not prove what the user sees; the child index on the stage does,
    // a higher one being drawn above.
    EXPECT_GT(app.stage().getChildIndex(boxes[1].get()), app.stage().getChildIndex(boxes[0].get()));
    EXPECT_EQ(appData().askedToLikeCount, 1);
    EXPECT_EQ(appData().askedToContributeCount, 1);
}

}  // namespace
}  // namespace halvane
