/*
 * Exercises the display tree: containers own their children through shared_ptr, while parent()
 * hands back a plain pointer that has to be cleared when the parent goes. The tests build small
 * trees of containers and named quads, change them, and read back child order, parent links and
 * the events heard. Three kinds of delivery appear: events bubbling from a child to its ancestors,
 * stage events going down a subtree, and enter-frame broadcasts from the stage. A listener lives
 * only as long as the Subscription returned for it, which is why tests store one even when they
 * never read the variable.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/events/EnterFrameEvent.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane::runtime;

namespace {

std::shared_ptr<Quad> namedQuad(const std::string& name) {
    auto quad = std::make_shared<Quad>(10, 10);
    quad->setName(name);
    return quad;
}

// Joins the names in index order without a separator, so "cab" means that c is at index 0.
std::string childNames(const DisplayObjectContainer& container) {
    std::string names;
    for (auto& child : container.children()) names += child->name();
    return names;
}

// Records, per object, which lifecycle events it heard.
struct Recorder {
    std::vector<std::string> log;
    // Keeps the listeners registered; they end together with the Recorder.
    std::vector<Subscription> subscriptions;

    // The listeners capture this and a reference to object, so a Recorder must not be moved after
    // watch and should go before the objects do. The test that uses it declares it after them.
    void watch(DisplayObject& object) {
        for (auto type : {Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED, Event::REMOVED_FROM_STAGE}) {
            subscriptions.push_back(object.addEventListener(type, [this, &object, type](Event& e) {
                // Bubbling events are logged once, by the object they are about.
                if (e.target() == &object) log.push_back(object.name() + ":" + std::string(type));
            }));
        }
    }
};

}  // namespace

TEST(DisplayObjectContainerTest, AddingAnObjectInsideItselfIsRefused) {
    auto grandparent = std::make_shared<DisplayObjectContainer>();
    auto parent = grandparent->addChild(std::make_shared<DisplayObjectContainer>());
    auto child = parent->addChild(std::make_shared<DisplayObjectContainer>());

    // The object itself, a distant ancestor and the direct parent are tried in turn. Each of these
    // would close a loop in the tree, and shared ownership in a loop is never released.
    EXPECT_THROW(parent->addChild(parent), std::invalid_argument);
    EXPECT_THROW(child->addChild(grandparent), std::invalid_argument);
    EXPECT_THROW(child->addChild(parent), std::invalid_argument);
    EXPECT_THROW(parent->addChild(std::shared_ptr<Quad>()), std::invalid_argument);
    // parent has one child, so index 5 lies well beyond the place where a new child could be
    // appended.
    EXPECT_THROW(parent->addChildAt(namedQuad("x"), 5), std::out_of_range);
    // Nothing moved.
    EXPECT_EQ(child->parent(), parent.get());
    EXPECT_EQ(parent->parent(), grandparent.get());
    EXPECT_EQ(grandparent->parent(), nullptr);
    EXPECT_EQ(child->numChildren(), 0);
}

TEST(DisplayObjectContainerTest, LifecycleEventsReachTheWholeSubtreeOnlyOnStage) {
    auto stage = halvane::test::makeStage();
    auto branch = std::make_shared<DisplayObjectContainer>();
    branch->setName("branch");
    auto leaf = branch->addChild(namedQuad("leaf"));
    Recorder recorder;
    recorder.watch(*branch);
    recorder.watch(*leaf);
    int addedHeardByStage = 0;
    auto bubbling = stage->addEventListener(Event::ADDED, [&] { ++addedHeardByStage; });

    auto offStage = std::make_shared<DisplayObjectContainer>();
    offStage->setName("off");
    offStage->addChild(branch);
    // There is no stage above offStage, so branch hears only that it was added, and leaf, whose
    // own parent has not changed, hears nothing.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"branch:added"}));

    recorder.log.clear();
    stage->addChild(branch);  // moves: removed from the old parent first
    // removedFromStage is absent because the old parent was not on stage. leaf stays in branch, so
    // it hears only the stage event, and hears it after branch.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"branch:removed", "branch:added", "branch:addedToStage",
                                                      "leaf:addedToStage"}));
    // The earlier add to offStage is not counted: the event bubbles through the ancestors of that
    // moment, and the stage was not one of them.
    EXPECT_EQ(addedHeardByStage, 1);
    EXPECT_EQ(offStage->numChildren(), 0);

    recorder.log.clear();
    branch->removeFromParent();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"branch:removed", "branch:removedFromStage",
                                                      "leaf:removedFromStage"}));
    EXPECT_EQ(branch->parent(), nullptr);
    // leaf is still a child of branch; it has lost the stage because branch has.
    EXPECT_EQ(leaf->stage(), nullptr);
}

TEST(DisplayObjectContainerTest, ChildIndexOperations) {
    DisplayObjectContainer container;
    auto a = container.addChild(namedQuad("a"));
    auto b = container.addChild(namedQuad("b"));
    // Inserting at index 0 pushes a and b up by one.
    auto c = container.addChildAt(namedQuad("c"), 0);
    EXPECT_EQ(childNames(container), "cab");
    container.addChild(c);  // already a child: moves to the top without events
    EXPECT_EQ(childNames(container), "abc");
    container.setChildIndex(c.get(), 0);
    EXPECT_EQ(childNames(container), "cab");
    container.swapChildren(c.get(), b.get());
    EXPECT_EQ(childNames(container), "bac");
    container.sortChildren([](const DisplayObject& x, const DisplayObject& y) { return x.name() < y.name(); });
    EXPECT_EQ(childNames(container), "abc");
    EXPECT_EQ(container.getChildByName("b"), b.get());
    EXPECT_EQ(container.getChildIndex(c.get()), 2);
    // Looking up or removing something that is not there gives null, while the reordering calls
    // below throw. With three children, 3 is already out of range for a move, since the moved
    // child takes one of the three places itself.
    EXPECT_EQ(container.getChildAt(7), nullptr);
    EXPECT_THROW(container.setChildIndex(b.get(), 3), std::out_of_range);
    Quad stranger(1, 1);
    EXPECT_EQ(container.removeChild(&stranger), nullptr);
    EXPECT_THROW(container.setChildIndex(&stranger, 0), std::invalid_argument);
    EXPECT_TRUE(container.contains(a.get()));
    // The container counts as containing itself.
    EXPECT_TRUE(container.contains(&container));
    EXPECT_FALSE(container.contains(&stranger));
}

TEST(DisplayObjectContainerTest, RemoveChildrenRangeAndDispose) {
    DisplayObjectContainer container;
    for (auto name : {"a", "b", "c", "d"}) container.addChild(namedQuad(name));
    // Taken before the removal, so that the two children can still be asked about their state once
    // the container has let go of them.
    auto b = container.childAt(1);
    auto c = container.childAt(2);
    // Both ends of the range are included, so 1 and 2 take out b and c; the true disposes them as
    // well.
    container.removeChildren(1, 2, true);
    EXPECT_EQ(childNames(container), "ad");
    EXPECT_TRUE(b->isDisposed());
    EXPECT_TRUE(c->isDisposed());
    EXPECT_EQ(b->parent(), nullptr);
    // Without arguments the range is the whole list.
    container.removeChildren();
    EXPECT_EQ(container.numChildren(), 0);
}

TEST(DisplayObjectContainerTest, DisposeIsRecursiveAndReleasesListeners) {
    auto parent = std::make_shared<DisplayObjectContainer>();
    auto child = parent->addChild(std::make_shared<DisplayObjectContainer>());
    auto leaf = child->addChild(namedQuad("leaf"));
    // Held until the end of the test, so the listener can disappear only through dispose and not
    // through a dropped subscription.
    auto subscription = leaf->addEventListener("ping", [] {});
    parent->dispose();
    EXPECT_TRUE(parent->isDisposed());
    EXPECT_TRUE(child->isDisposed());
    EXPECT_TRUE(leaf->isDisposed());
    EXPECT_FALSE(subscription.active());
    EXPECT_FALSE(leaf->hasEventListener("ping"));
}

// A child whose dispose takes it off its parent first (as a modal box does).
struct LeavesOnDispose : DisplayObjectContainer {
    // Leaving comes first, so the parent's child list changes while the parent's own dispose is
    // going through it. The parent may hold the last reference, so something else must keep this
    // object alive until the base call has returned.
    void dispose() override {
        removeFromParent();
        DisplayObjectContainer::dispose();
    }
};

TEST(DisplayObjectContainerTest, DisposeSurvivesChildrenThatLeaveWhileDisposed) {
    auto parent = std::make_shared<DisplayObjectContainer>();
    parent->addChild(namedQuad("a"));
    // addChild's returned shared_ptr ends with this statement, and a weak_ptr adds no owner, so
    // the parent really is alone in holding the child.
    std::weak_ptr<DisplayObject> leaving = parent->addChild(std::make_shared<LeavesOnDispose>());
    parent->addChild(namedQuad("b"));
    // The parent holds the only reference to the leaving child.
    parent->dispose();
    EXPECT_TRUE(leaving.expired());
    // Disposing a parent does not detach its children: only the one that left by itself is
    // missing. b sits right after it and would be skipped by a plain index loop over the shrinking
    // list.
    EXPECT_EQ(childNames(*parent), "ab");
    for (auto& child : parent->children()) EXPECT_TRUE(child->isDisposed());
}

TEST(DisplayObjectContainerTest, DestroyedParentLeavesNoDanglingLink) {
    auto child = namedQuad("kept");
    {
        auto parent = std::make_shared<DisplayObjectContainer>();
        // child has a second owner outside this block and so outlives parent, whose destruction
        // has to clear the link back.
        parent->addChild(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->stage(), nullptr);
}

TEST(DisplayObjectContainerTest, BubbleChainIsFixedBeforeTheFirstHandler) {
    auto grandparent = std::make_shared<DisplayObjectContainer>();
    auto parent = grandparent->addChild(std::make_shared<DisplayObjectContainer>());
    auto child = parent->addChild(namedQuad("child"));
    std::vector<std::string> heard;
    auto onChild = child->addEventListener("bubble", [&] {
        heard.push_back("child");
        child->removeFromParent();  // leaves the tree while its event is on the way up
    });
    auto onParent = parent->addEventListener("bubble", [&](Event& e) {
        heard.push_back("parent");
        EXPECT_EQ(e.target(), child.get());
        // target stays the object that dispatched the event, while currentTarget is the object
        // whose listener is running.
        EXPECT_EQ(e.currentTarget(), parent.get());
    });
    auto onGrandparent = grandparent->addEventListener("bubble", [&] { heard.push_back("grandparent"); });
    child->dispatchEventWith("bubble", true);
    // Following parent() from step to step would end after the child, whose parent is null by
    // then; the two ancestors hear the event only because the path was collected beforehand.
    EXPECT_EQ(heard, (std::vector<std::string>{"child", "parent", "grandparent"}));
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(DisplayObjectContainerTest, BroadcastToleratesHandlersChangingTheTree) {
    auto stage = halvane::test::makeStage();
    auto first = stage->addChild(namedQuad("first"));
    auto second = stage->addChild(namedQuad("second"));
    auto third = stage->addChild(namedQuad("third"));
    std::vector<std::string> heard;
    // Optional so that the handler of first can end this subscription by resetting it. That
    // handler captures it by reference, before it is filled below.
    std::optional<Subscription> onThird;
    auto onFirst = first->addEventListener<EnterFrameEvent>(Event::ENTER_FRAME, [&](EnterFrameEvent& e) {
        heard.push_back("first " + std::to_string(e.passedTime()));
        // second was on stage when the broadcast began, yet its listener must stay silent; the
        // true disposes it too.
        second->removeFromParent(true);
        onThird.reset();  // a listener removed during the broadcast does not fire
    });
    auto onSecond = second->addEventListener(Event::ENTER_FRAME, [&] { heard.push_back("second"); });
    onThird.emplace(third->addEventListener(Event::ENTER_FRAME, [&] { heard.push_back("third"); }));
    stage->advanceEnterFrame(0.5);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 0.500000"}));
    // third is still in the tree; only its listener has gone.
    EXPECT_EQ(childNames(*stage), "firstthird");

    heard.clear();
    auto offStage = namedQuad("off");
    auto onOff = offStage->addEventListener(Event::ENTER_FRAME, [&] { heard.push_back("off"); });
    // The listener of first is still subscribed, so the empty log shows that an object off the
    // stage is not reached by the broadcast.
    first->removeFromParent();
    stage->advanceEnterFrame(0.1);
    EXPECT_TRUE(heard.empty());
}

TEST(DisplayObjectContainerTest, DroppedSubscriptionEndsDelivery) {
    auto stage = halvane::test::makeStage();
    auto quad = stage->addChild(namedQuad("q"));
    int frames = 0;
    {
        // Ends with this block while the quad stays on stage, so the second frame shows that
        // destroying the subscription is enough to unregister the listener.
        auto subscription = quad->addEventListener(Event::ENTER_FRAME, [&] { ++frames; });
        stage->advanceEnterFrame(0.016);
    }
    stage->advanceEnterFrame(0.016);
    EXPECT_EQ(frames, 1);
}
