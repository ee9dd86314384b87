/*
 * Opens message boxes through the static MessageBox functions, taps their buttons and checks the
 * stacking, the handlers and the layout. The class keeps the stage and the list of open boxes for
 * the whole program, so the fixture sets the stage before each of its tests and clears both
 * afterwards. A box is read or tapped after a frame has laid it out, which open() takes care of. A
 * button closes its box before its handler runs.
 */
#include "controls/MessageBox.h"

#include "app/Constants.h"
#include "controls/Frame.h"
#include "controls/LabelButton.h"
#include "graphics/FTELabel.h"
#include "runtime/display/Quad.h"
#include "support/TestApp.h"
#include "support/TreeQueries.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvane {
namespace {

constexpr int SW = 480;
constexpr int SH = 800;

class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        Constants::initSizeConstants(SW, SH);
        MessageBox::setStage(app.app().stagePointer());
        app.nextFrame();
    }
    void TearDown() override {
        // Boxes are closed while the stage is still set, and the size constants are dropped last,
        // so no open box carries over into the next test.
        MessageBox::closeOpenMessageBoxes();
        MessageBox::setStage(nullptr);
        Constants::reset();
    }

    std::shared_ptr<MessageBox> open(std::string_view message, MessageBox::Handler onOK = {},
                                     MessageBox::Handler onCancel = {}, std::string_view cancel = "Cancel") {
        // A frame runs before the box is returned, so positions and sizes are final when the
        // caller reads them or taps on them.
        auto box = MessageBox::showMessage(message, std::move(onOK), std::move(onCancel), "OK", cancel);
        app.nextFrame();
        return box;
    }

    void tapOn(const runtime::DisplayObject& object) {
        auto at = test::centerOnStage(object);
        app.tap(at.x, at.y);
    }

    test::TestApp app{SW, SH};
};

TEST_F(MessageBoxTest, TheNewestBoxTakesTheTouchesAndClosingAllLeavesNone) {
    int olderOK = 0, olderCancel = 0, newerOK = 0;
    auto older = open("Older", [&] { ++olderOK; }, [&] { ++olderCancel; });
    auto newer = open("Newer", [&] { ++newerOK; });
    // The list runs from oldest to newest, and the newest box is also the stage's last child,
    // hence on top.
    EXPECT_EQ(MessageBox::openMessageBoxes(), (std::vector<std::shared_ptr<MessageBox>>{older, newer}));
    EXPECT_EQ(app.stage().getChildAt(app.stage().numChildren() - 1), newer.get());

    tapOn(*newer->okButton());
    EXPECT_EQ(newerOK, 1);
    EXPECT_EQ(newer->parent(), nullptr);
    EXPECT_EQ(MessageBox::openMessageBoxes(), (std::vector<std::shared_ptr<MessageBox>>{older}));
    EXPECT_EQ(older->stage(), &app.stage());

    // Closing all boxes is not an answer: neither handler of the older box runs.
    MessageBox::closeOpenMessageBoxes();
    EXPECT_TRUE(MessageBox::openMessageBoxes().empty());
    EXPECT_TRUE(test::findAllOfType<MessageBox>(app.stage()).empty());
    EXPECT_EQ(olderOK + olderCancel, 0);
    EXPECT_EQ(newerOK, 1);
}

TEST_F(MessageBoxTest, EachButtonClosesTheBoxThenCallsItsHandler) {
    int ok = 0, cancel = 0;
    // Starts as true so that the check below also fails if the handler did not run.
    bool openDuringHandler = true;
    auto box = open("Log out?", [&] { ++ok; }, [&] {
        ++cancel;
        openDuringHandler = !MessageBox::openMessageBoxes().empty();
    });
    // Touches beside the box are taken by the cover and do nothing.
    app.tap(2, 2);
    EXPECT_EQ(box->stage(), &app.stage());
    tapOn(*box->cancelButton());
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(openDuringHandler);
    EXPECT_EQ(box->parent(), nullptr);

    // Without a handler the button only closes the box.
    auto plain = open("Done");
    tapOn(*plain->okButton());
    EXPECT_TRUE(MessageBox::openMessageBoxes().empty());
}

TEST_F(MessageBoxTest, LayoutWithOneAndWithTwoButtons) {
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    for (bool twoButtons : {true, false}) {
        SCOPED_TRACE(twoButtons ? "two buttons" : "OK alone");
        // The cancel caption chooses the layout; the cancel button exists in both cases and is
        // merely hidden in one.
        auto box = open("Could not connect to the service", {}, {}, twoButtons ? "Cancel" : "");
        const auto& label = *box->label();
        const auto& ok = *box->okButton();
        const auto& cancel = *box->cancelButton();

        EXPECT_EQ(box->showsCancelButton(), twoButtons);
        EXPECT_EQ(cancel.visible(), twoButtons);
        EXPECT_EQ(ok.width(), cancel.width());
        // The cancel button's room is kept when it is hidden.
        const double W = std::max(label.width(), D + ok.width() + D + cancel.width() + D);
        // W is the label's width or that of the button row with its three gaps, whichever is
        // greater. For W = 300, L is 240 - 150 = 90, so OK is centred on 90 + 75 = 165 and Cancel
        // on 90 + 225 = 315.
        const double L = int(SW * 0.5 - W * 0.5);
        EXPECT_EQ(label.x(), int(SW * 0.5 - label.width() * 0.5));
        EXPECT_EQ(label.y(), int(SH * 0.5 - (D + label.height() + D + ok.height() + D) * 0.5));
        EXPECT_EQ(ok.y(), label.y() + label.height() + D);
        if (twoButtons) {
            EXPECT_EQ(ok.x(), int(L + W / 4 - ok.width() * 0.5));
            EXPECT_EQ(cancel.x(), int(L + W * 0.75 - ok.width() * 0.5));
            EXPECT_EQ(cancel.y(), ok.y());
        } else {
            EXPECT_EQ(ok.x(), int(L + D + W * 0.5 - ok.width() * 0.5));
        }

        const auto& border = *box->border();
        EXPECT_EQ(border.explicitWidth(), int(D + W + D));
        EXPECT_EQ(border.explicitHeight(), int(D + label.height() + D + ok.height() + D));
        EXPECT_EQ(border.x(), int(SW * 0.5 - border.explicitWidth() * 0.5));
        // The border is centred on label, gap and button and is two D taller than they are, so it
        // leaves about D above the label and below the button.
        EXPECT_EQ(border.y(), int(label.y() + (label.height() + D + ok.height()) * 0.5 - border.explicitHeight() * 0.5));

        const auto& face = *box->background();
        EXPECT_EQ(box->getChildIndex(&face), 1);
        EXPECT_EQ(face.x(), border.x());
        EXPECT_EQ(face.y(), border.y());
        EXPECT_EQ(face.quadWidth(), border.explicitWidth());
        EXPECT_EQ(face.quadHeight(), border.explicitHeight());
        EXPECT_EQ(face.vertexColors(), (runtime::CornerColors{0xFFFFFF, 0xF1F1F1, 0xF1F1F1, 0xEEEEEE}));

        const auto& cover = *box->cover();
        EXPECT_EQ(box->getChildIndex(&cover), 0);
        EXPECT_EQ(cover.quadWidth(), SW);
        EXPECT_EQ(cover.quadHeight(), SH);
        EXPECT_EQ(cover.color(), 0x000000u);
        EXPECT_DOUBLE_EQ(cover.alpha(), 0.7);
        MessageBox::closeOpenMessageBoxes();
    }
}

TEST_F(MessageBoxTest, ALongMessageWrapsWithinTheScreen) {
    auto box = open(std::string(40, 'w') + " " + std::string(40, 'w') + " " + std::string(40, 'w'));
    // The limit is int(480 * 0.8) = 384 less D on either side, and the spaces give the message
    // places to break.
    EXPECT_LE(box->label()->width(), int(SW * 0.8) - 2 * Constants::DISTANCE_BETWEEN_CONTROLS);
    EXPECT_GE(box->border()->x(), 0);
}

// Uses no fixture, so no app or stage is set up; the call returns null and lists nothing.
TEST(MessageBoxWithoutStage, OpensNoBox) {
    MessageBox::setStage(nullptr);
    EXPECT_EQ(MessageBox::showMessage("lost"), nullptr);
    EXPECT_TRUE(MessageBox::openMessageBoxes().empty());
}

}  // namespace
}  // namespace halvane
