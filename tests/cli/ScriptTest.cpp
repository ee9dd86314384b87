/*
 * Checks scripted tours: ScriptPlayer turns text into steps, then plays them on a TestApp frame by
 * frame as input and output files. The parsing tests look at the steps or at the ScriptError
 * thrown. The playing tests call start before run, and listeners on the stage's objects note what
 * arrives, with times read from the test clock. The flag given to start decides whether the app
 * quits when the tour ends.
 */
#include "cli/ScriptPlayer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/text/TextInput.h"
#include "support/TestApp.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <SDL.h>

#include <algorithm>
#include <fstream>

using namespace halvane::runtime;
using namespace halvane::cli;
using halvane::test::TempDir;
using halvane::test::TestApp;

TEST(ScriptTest, ParsesStepsCommentsAndBlankLines) {
    ScriptPlayer script = ScriptPlayer::parse(
        "# a tour\n"
        "\n"
        "wait 0.5\n"
        "  tap 10 20   # the first strip\n"
        "drag 1 2 3 4 0.25\r\n"
        "key back\n"
        "key 65\n"
        "hold 5 6 0.75\n"
        "activate\n"
        "screenshot out dir/shot one.png\n"
        "dump-tree tree.json\n");
    const auto& steps = script.steps();
    // Asserted because the steps are indexed below. The comment and the blank line give no step.
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0].action, ScriptPlayer::Action::Wait);
    EXPECT_EQ(steps[0].seconds, 0.5);
    EXPECT_EQ(steps[1].action, ScriptPlayer::Action::Tap);
    EXPECT_EQ(steps[1].line, 4);
    EXPECT_EQ(steps[1].y1, 20);
    EXPECT_EQ(steps[2].x2, 3);
    // The drag's line ends in CR LF, and the return must not spoil its last number.
    EXPECT_EQ(steps[2].seconds, 0.25);
    EXPECT_EQ(steps[3].keyCode, KeyboardEvent::BACK);
    // key takes a plain code as well as a name.
    EXPECT_EQ(steps[4].keyCode, 65);
    EXPECT_EQ(steps[5].action, ScriptPlayer::Action::Hold);
    EXPECT_EQ(steps[5].x1, 5);
    EXPECT_EQ(steps[5].y1, 6);
    EXPECT_EQ(steps[5].seconds, 0.75);
    EXPECT_EQ(steps[6].action, ScriptPlayer::Action::Activate);
    // A file name runs to the end of the line, so it may hold spaces.
    EXPECT_EQ(steps[7].file, "out dir/shot one.png");
    EXPECT_EQ(script.outputFiles().size(), 2u);
}

TEST(ScriptTest, RejectsBadLinesNamingFileAndLine) {
    // Pairs of a script and a part of its message. The scripts are parsed under the name tour; in
    // the second row a blank line comes first, so the report says tour:2. A right count of numbers
    // is not enough: hold 1 2 -0.5 has its three but fails on the negative time.
    const std::pair<const char*, const char*> cases[] = {
        {"jump 1 2", "tour:1: unknown step 'jump'"},
        {"\ntap 1", "tour:2: tap needs 2 numbers"},
        {"tap 1 two", "'two' is not a number"},
        {"wait -1", "wait needs a time"},
        {"drag 0 0 1 1", "drag needs 5 numbers"},
        {"key", "key needs"},
        {"key menu", "not 'menu'"},
        {"screenshot", "screenshot needs a file name"},
        {"hold 1 2", "hold needs 3 numbers"},
        {"hold 1 2 -0.5", "hold needs a time"},
        {"activate now", "activate takes nothing after it"},
        {"type", "type needs a text"},
        {"post ", "post needs a text"},
        {"key ctrl+", "not 'ctrl+'"},
        {"key ctrl+menu", "not 'ctrl+menu'"},
        {"fault /v1/users/search", "fault needs a path pattern and an HTTP status"},
        {"fault /v1 42", "fault needs a path pattern and an HTTP status"},
        {"fault (unclosed 500", "'(unclosed' is not a path pattern"},
        {"stage 540", "stage needs 2 numbers"},
        {"stage 0 960", "stage needs a width and a height above 0"},
    };
    for (auto [text, message] : cases) {
        try {
            ScriptPlayer::parse(text, "tour");
            ADD_FAILURE() << "accepted " << text;
        } catch (const ScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // An unreadable file throws the same type as a bad line, so a caller can catch both at once.
    EXPECT_THROW(ScriptPlayer::load("/nonexistent/tour.txt"), ScriptError);
}

TEST(ScriptTest, PlaysInputAtItsTimesAndWritesOutputs) {
    TempDir dir;
    TestApp test(100, 200);
    // The quad covers the whole stage, so the tour's touches land on it.
    auto quad = test.stage().addChild(std::make_shared<Quad>(100, 200));
    quad->setName("target");
    struct Seen {
        TouchPhase phase;
        double x, y, time;
    };
    std::vector<Seen> seen;
    auto touches = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        // Stationary touches are dropped, so seen holds only the changes, however many frames a
        // finger rests.
        if (const Touch* t = e.getTouch(quad.get()); t && t->phase() != TouchPhase::Stationary)
            seen.push_back({t->phase(), t->globalX(), t->globalY(), test.clock().now()});
    });
    std::vector<int> keys;
    auto keyListener = quad->addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
        keys.push_back(e.keyCode());
        // Marks the key as handled; a back key nobody handles sends the app to the background.
        e.preventDefault();
    });

    ScriptPlayer script = ScriptPlayer::parse("wait 0.5\n"
                                              "tap 10 20\n"
                                              "drag 0 0 60 0 0.1\n"
                                              "key back\n"
                                              "screenshot " + (dir / "shot.png").string() + "\n"
                                              "dump-tree " + (dir / "tree.json").string() + "\n");
    script.start(test.app(), true);
    // The frame count is only an upper bound, since start was told to quit at the end.
    long long frames = test.app().run({.frames = 1000});
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(script.failures().empty());
    // At 60 frames a second the wait takes about 30 frames and the drag about 6.
    EXPECT_LT(frames, 60);  // it quit at the end

    // The tap gives two entries and the drag a start and an end, which leaves at least two moves
    // between them.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    // Steps begin on a frame, so the tap may be up to one frame off its time.
    EXPECT_NEAR(seen[0].time, 0.5, 1.0 / 60 + 1e-9);
    EXPECT_EQ(seen[1].phase, TouchPhase::Ended);
    // A tap stays down for exactly one frame.
    EXPECT_NEAR(seen[1].time - seen[0].time, 1.0 / 60, 1e-9);
    EXPECT_EQ(seen[2].phase, TouchPhase::Began);
    EXPECT_EQ(seen[2].x, 0);
    EXPECT_EQ(seen.back().phase, TouchPhase::Ended);
    EXPECT_EQ(seen.back().x, 60);
    // The finger lifts one frame after the drag's time is over: 0.1 + 0.0167 = 0.1167 seconds.
    EXPECT_NEAR(seen.back().time - seen[2].time, 0.1 + 1.0 / 60, 1e-6);
    // Entries 0 and 1 are the tap and 2 starts the drag, so the moves run from 3 to the last but
    // one. Each must go further right than the one before.
    for (std::size_t i = 3; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].phase, TouchPhase::Moved);
        EXPECT_GT(seen[i].x, seen[i - 1].x);
    }
    EXPECT_EQ(keys, (std::vector<int>{KeyboardEvent::BACK}));
    EXPECT_EQ(Bitmap::loadPNG(dir / "shot.png").height(), 200);
    std::ifstream tree(dir / "tree.json");
    auto json = nlohmann::json::parse(tree);
    EXPECT_EQ(json["children"][0]["name"], "target");
}

TEST(ScriptTest, UnwritableOutputIsReportedAndTheTourGoesOn) {
    TestApp test(100, 200);
    ScriptPlayer script = ScriptPlayer::parse("screenshot /nonexistent/shot.png\nwait 0.1\n", "tour");
    script.start(test.app(), true);
    test.app().run({.frames = 100});
    EXPECT_TRUE(script.finished());
    // The failure is kept with its script line and does not stop the tour, which goes on to its
    // wait and finishes.
    ASSERT_EQ(script.failures().size(), 1u);
    EXPECT_NE(script.failures()[0].find("tour:1"), std::string::npos);
}

TEST(ScriptTest, HoldKeepsTheFingerDownForItsTimeAndActivateBringsTheAppBack) {
    TestApp test(100, 200);
    auto quad = test.stage().addChild(std::make_shared<Quad>(100, 200));
    std::vector<std::pair<TouchPhase, double>> seen;
    auto touches = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        if (const Touch* t = e.getTouch(quad.get()); t && t->phase() != TouchPhase::Stationary) {
            EXPECT_EQ(t->globalX(), 30);
            EXPECT_EQ(t->globalY(), 40);
            seen.emplace_back(t->phase(), test.clock().now());
        }
    });
    std::vector<std::string> lifecycle;
    auto activated = test.app().addEventListener(Application::ACTIVATE, [&](Event&) { lifecycle.push_back("activate"); });
    auto deactivated =
        test.app().addEventListener(Application::DEACTIVATE, [&](Event&) { lifecycle.push_back("deactivate"); });

    // The back key nobody handles sends the app to the background; the tour brings it back.
    ScriptPlayer script = ScriptPlayer::parse("hold 30 40 0.5\nkey back\nwait 0.1\nactivate\nwait 0.1\n");
    script.start(test.app(), true);
    bool activeAtTheEnd = false;
    // Keeps the state of the latest frame. Asking after run would be too late, because the app is
    // deactivated as it ends.
    auto probe = test.app().addFrameHook([&](double) { activeAtTheEnd = test.app().isActive(); });
    test.app().run({.frames = 1000});
    EXPECT_TRUE(script.finished());

    // A finger held in place gives no moves, just a start and an end.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, TouchPhase::Began);
    EXPECT_EQ(seen[1].first, TouchPhase::Ended);
    EXPECT_NEAR(seen[1].second - seen[0].second, 0.5, 1e-6);
    // The outer pair comes from the start and end of the run; the inner pair is the back key
    // followed by the activate step.
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"activate", "deactivate", "activate", "deactivate"}));
    EXPECT_TRUE(activeAtTheEnd);
}

TEST(ScriptTest, TypesTextPressesNamedKeysAndSetsFaults) {
    TestApp test(200, 100);
    auto box = test.stage().addChild(std::make_shared<TextInput>());
    box->setSize(200, 40);
    std::vector<std::pair<std::string, int>> faults;
    ScriptPlayer script = ScriptPlayer::parse(
        "tap 20 20\n"
        "type h\u00e9llo #tag\n"
        "key shift+left\nkey shift+left\nkey ctrl+x\nkey ctrl+v\nkey ctrl+v\nkey home\nkey delete\nkey backspace\n"
        "fault /v1/users/search/? 503\nfault clear\npost @ann #x  # not a comment\n"
        "key return\ntype lost\n");
    std::vector<std::string> posts;
    // The callbacks take the place of the service and return true for success. They are set before
    // the tour starts; a player without them fails its fault step, as shown at the end.
    ScriptPlayer::ServiceControl control;
    control.fault = [&](const std::string& pattern, int status) {
        faults.emplace_back(pattern, status);
        return true;
    };
    control.post = [&](const std::string& caption) {
        posts.push_back(caption);
        return true;
    };
    script.setServiceControl(control);
    script.start(test.app(), true);
    test.app().run({.frames = 100});
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(script.failures().empty());
    // The two shift+left select "ag", ctrl+x cuts it and two pastes give "héllo #tagag". After
    // home, delete removes the h, and backspace at the start of the text has nothing to remove.
    EXPECT_EQ(box->text(), "\u00e9llo #tagag");
    // Return gives up the focus, so the last type step reaches no box. That does not count as a
    // failure.
    EXPECT_FALSE(box->hasFocus());
    // fault clear goes through the same callback, with status 0.
    EXPECT_EQ(faults, (std::vector<std::pair<std::string, int>>{{"/v1/users/search/?", 503}, {"", 0}}));
    // A # begins a comment after a tap, but in post and type it belongs to the text.
    EXPECT_EQ(posts, std::vector<std::string>{"@ann #x  # not a comment"});

    // The rest of the line is typed as it stands, its spaces too; a CRLF file's return is not.
    const auto typed = ScriptPlayer::parse("  type big \ntype  two  \r\npost #x \n").steps();
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[0].text, "big ");
    // One space separates the word from its text, so the second of the two spaces is kept.
    EXPECT_EQ(typed[1].text, " two  ");
    EXPECT_EQ(typed[2].text, "#x ");

    // Without a service in the process a fault step is a failure of the tour.
    ScriptPlayer orphan = ScriptPlayer::parse("fault /v1 500\n");
    orphan.start(test.app(), true);
    // The same app can run again after the first tour made it quit.
    test.app().run({.frames = 10});
    EXPECT_EQ(orphan.failures().size(), 1u);
}

TEST(ScriptTest, PositionsGivenForAnotherStageSizeAreScaledAndFilesNamedBySize) {
    TempDir dir;
    TestApp test(100, 200);
    auto quad = test.stage().addChild(std::make_shared<Quad>(100, 200));
    std::vector<std::pair<double, double>> began;
    auto touches = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        if (const Touch* t = e.getTouch(quad.get()); t && t->phase() == TouchPhase::Began)
            began.emplace_back(t->globalX(), t->globalY());
    });
    ScriptPlayer script = ScriptPlayer::parse("tap 10 20\n"
                                              "stage 50 400\n"
                                              "tap 10 20\n"
                                              "hold 25 100 0.1\n"
                                              "screenshot " + (dir / "shot-{size}.png").string() + "\n");
    script.start(test.app(), true);
    test.app().run({.frames = 100});
    EXPECT_TRUE(script.failures().empty());
    // The stage step affects only the steps after it, so the first tap stays at 10, 20. From 50 ×
    // 400 to the real 100 × 200, x doubles and y halves: 10, 20 becomes 20, 10 and 25, 100 becomes
    // 50, 50.
    EXPECT_EQ(began, (std::vector<std::pair<double, double>>{{10, 20}, {20, 10}, {50, 50}}));
    // {size} is the real stage size, not the one named in the script.
    EXPECT_TRUE(std::filesystem::exists(dir / "shot-100x200.png"));
}

// The devices' input goes on arriving while a tour plays: a pointer resting over the window would
// hover as touch 0 ahead of the tour's finger, and a button that reads the first touch misses the tap.
TEST(ScriptTest, TheDevicesInputWaitsUntilTheTourHasEnded) {
    TestApp test(100, 200);
    auto quad = test.stage().addChild(std::make_shared<Quad>(100, 200));
    std::vector<int> ids;
    std::size_t mostTouches = 0;
    auto touches = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        mostTouches = std::max(mostTouches, e.touches().size());
        // Reads the first touch only, as such a button does, and notes its id when it ends.
        if (!e.touches().empty() && e.touches().front().phase() == TouchPhase::Ended) ids.push_back(e.touches().front().id());
    });
    SDL_Event hover{};
    hover.type = SDL_MOUSEMOTION;
    hover.motion.x = 50;
    hover.motion.y = 50;
    ScriptPlayer script = ScriptPlayer::parse("tap 10 20\nwait 0.1\n");
    // False keeps the app running after the tour, which the second half needs.
    script.start(test.app(), false);
    test.app().input().handle(hover);
    test.app().run({.frames = 3});
    // A hover let through would have made this 2.
    EXPECT_EQ(mostTouches, 1u);
    EXPECT_EQ(ids, (std::vector<int>{ScriptPlayer::TOUCH_ID}));

    // The 0.1 second wait is about 6 frames, so 10 more are enough to end the tour.
    test.app().run({.frames = 10});
    ASSERT_TRUE(script.finished());
    // SDL_Event is a union, so after the change of type the button members are filled in. The
    // release then needs only another type.
    SDL_Event press = hover;
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 50;
    press.button.y = 50;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    test.app().input().handle(press);
    test.app().input().handle(release);
    test.app().run({.frames = 2});
    // With the tour over, the mouse click gets through as touch 0.
    EXPECT_EQ(ids, (std::vector<int>{ScriptPlayer::TOUCH_ID, 0}));
}
