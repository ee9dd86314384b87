/*
 * Puts a scroll list on a stage with sized rows, so that list tests can drive it and look at what
 * it did. ListScene's factory builds RowRenderers, which draw their row as a quad and note taps;
 * the list's scroll and renderer events end up as strings in one shared log, notices. A test fills
 * the collection, sends input, steps frames, then reads the bound indices, the renderers or the
 * log. Taking notices empties the log, so the next take shows only what came after.
 */
#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/list/HorizontalLayout.h"
#include "runtime/list/IListItemRenderer.h"
#include "runtime/list/ListCollection.h"
#include "runtime/list/RendererEvent.h"
#include "runtime/list/ScrollList.h"
#include "runtime/list/VerticalLayout.h"

#include "support/StageHarness.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvane::test {

// An item of the test lists: its size along the list's axis.
struct Row {
    double size;
    std::string name;
};

inline runtime::ListItem rowItem(double size, std::string name = {}) {
    return runtime::ListItem(std::make_shared<Row>(Row{size, std::move(name)}));
}

// A renderer drawing its row as a quad, cross × row size; it counts its taps the way the app's
// renderers do: a touch that began on it and ends on it, not claimed by a scrolling list.
class RowRenderer : public runtime::DisplayObjectContainer, public runtime::IListItemRenderer {
public:
    RowRenderer(bool vertical, double cross) : vertical_(vertical), cross_(cross) {
        // The listener captures this, so its subscription is a member and ends with the renderer.
        touches_ = addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH,
                                                         [this](runtime::TouchEvent& e) { onTouch(e); });
    }

    void setData(const runtime::ListItem& item) override {
        IListItemRenderer::setData(item);
        ++dataChanges;
        // A renderer can be bound again to another item, so the old quad goes first; otherwise
        // quads would pile up and widen the area that hitTest finds. An item without a Row leaves
        // the renderer empty.
        removeChildren(0, -1, true);
        if (auto row = item.get<Row>()) {
            // With a cross of 300, a row of size 50 becomes a 300 × 50 quad in a vertical list; in
            // a horizontal one with a cross of 400 it is 50 × 400.
            addChild(std::make_shared<runtime::Quad>(vertical_ ? cross_ : row->size, vertical_ ? row->size : cross_));
        }
    }

    std::shared_ptr<Row> row() const { return data().get<Row>(); }

    int dataChanges = 0;
    std::vector<std::string> taps;

private:
    void onTouch(runtime::TouchEvent& e) {
        const runtime::Touch* touch = e.getTouch(this);
        if (!touch) return;
        if (touch->phase() == runtime::TouchPhase::Began) trackedId_ = touch->id();
        if (touch->phase() != runtime::TouchPhase::Ended || touch->id() != trackedId_) return;
        // Cleared before the tap is judged, so an end that is claimed or outside also finishes the
        // tracking; -1 stands for no touch.
        trackedId_ = -1;
        const bool claimed = stage() && stage()->touchProcessor().touchClaimant(touch->id());
        const bool inside = hitTest(touch->getLocation(*this)) != nullptr;
        if (!claimed && inside && row()) taps.push_back(row()->name);
    }

    bool vertical_;
    double cross_;
    int trackedId_ = -1;
    runtime::Subscription touches_;
};

// A list on a stage with a collection of rows, recording its notifications.
struct ListScene {
    std::shared_ptr<runtime::Stage> stage;
    std::shared_ptr<runtime::ScrollList> list;
    std::shared_ptr<runtime::ListCollection> items = std::make_shared<runtime::ListCollection>();
    // The renderers the factory made, in order of creation. The pointers keep them alive even
    // after the list lets them go.
    std::vector<std::shared_ptr<RowRenderer>> made;
    std::vector<std::string> notices;
    // Declared after stage: members are initialised in declaration order, and the constructor
    // builds this from *stage.
    InputDriver input;
    runtime::SubscriptionBag subscriptions;

    // The factory and the listeners capture this, so a scene has to stay where it was built and
    // not be copied or moved.
    explicit ListScene(bool vertical = true, double width = 300, double height = 400,
                       std::shared_ptr<runtime::ScrollList> custom = nullptr)
        : stage(makeStage(width, height)),
          list(custom ? std::move(custom) : std::make_shared<runtime::ScrollList>()),
          input(*stage) {
        stage->addChild(list);
        list->setSize(width, height);
        if (!vertical) list->setLayout(std::make_shared<runtime::HorizontalLayout>());
        const double cross = vertical ? width : height;
        list->setItemRendererFactory([this, vertical, cross] {
            auto renderer = std::make_shared<RowRenderer>(vertical, cross);
            made.push_back(renderer);
            return renderer;
        });
        list->setDataProvider(items);
        using runtime::ScrollList;
        for (auto type : {ScrollList::SCROLL_START, ScrollList::SCROLL_COMPLETE}) {
            subscriptions += list->addEventListener(type, [this, type] { notices.push_back(std::string(type)); });
        }
        for (auto type : {ScrollList::RENDERER_ADD, ScrollList::RENDERER_REMOVE}) {
            subscriptions += list->addEventListener<runtime::RendererEvent>(type, [this, type](runtime::RendererEvent& e) {
                // Logged as the event type, a space and the renderer's index.
                notices.push_back(std::string(type) + " " + std::to_string(e.renderer().index()));
            });
        }
    }

    void fill(int count, double size) {
        std::vector<runtime::ListItem> rows;
        for (int i = 0; i < count; ++i) rows.push_back(rowItem(size, "row " + std::to_string(i)));
        items->setItems(std::move(rows));
        // Validates at once, so a test needn't step a frame first.
        list->validate();
    }

    // Frames of 1/60 s: enter-frame, then the validation before drawing.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            stage->advanceEnterFrame(1.0 / 60);
            stage->validate();
        }
    }
    // Runs a fixed number of frames, 300 for the default 5 seconds, and doesn't check that the
    // list has come to rest.
    void settle(double seconds = 5) { frames(static_cast<int>(seconds * 60)); }

    // Indices bound to renderers, ascending.
    std::vector<int> boundIndices() const {
        std::vector<int> result;
        for (auto* renderer : list->activeItemRenderers()) result.push_back(renderer->index());
        return result;
    }
    // Needs an index that is bound to a renderer now, since the result is dereferenced; a renderer
    // of another type makes the cast throw std::bad_cast.
    RowRenderer& rendererAt(int index) const { return dynamic_cast<RowRenderer&>(*list->itemRendererAt(index)); }
    std::vector<std::string> takeNotices() { return std::exchange(notices, {}); }
    // The scroll start and complete notices heard since the last take.
    std::vector<std::string> takeScrollNotices() {
        // This empties the whole log: renderer notices heard meanwhile are dropped, not kept for a
        // later take.
        std::vector<std::string> result;
        for (auto& notice : takeNotices()) {
            if (notice.starts_with("scroll")) result.push_back(notice);
        }
        return result;
    }
};

using Indices = std::vector<int>;
using Texts = std::vector<std::string>;

}  // namespace halvane::test
