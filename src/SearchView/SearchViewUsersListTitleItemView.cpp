/*
 * Builds the row where a query is typed and sent. A press on the button and Return in the box both
 * end in search(), which hands the text to the host's callback and leaves the row's own state
 * alone. The row turns busy only when the host's started event arrives and is released by the
 * complete event; both write searching_, which the text handler reads. All subscriptions sit in
 * one bag, so dispose can drop them together.
 */
#include "SearchView/SearchViewUsersListTitleItemView.h"

#include "SearchView/SearchView.h"
#include "app/Constants.h"
#include "graphics/ImageRepository.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

namespace halvane {

SearchViewUsersListTitleItemView::SearchViewUsersListTitleItemView(Host host) : host_(std::move(host)) {}

void SearchViewUsersListTitleItemView::initialize() {
    TitleItemView::initialize();
    runtime::TextFormat format;
    format.font = std::string(Constants::TEXT_BOX_FONT_NAME);
    format.size = Constants::applyScreenSize(Constants::TEXT_BOX_FONT_SIZE);
    format.color = 0x000000;
    textBox_ = addChild(std::make_shared<runtime::TextInput>(format));
    textBox_->setName("textBox");
    textBox_->setFocusedBackgroundColor(TEXT_BOX_FOCUSED_COLOR);
    textBoxBorder_ = addChild(std::make_shared<Frame>(1, 0x000000));
    // The frame is added after the box and covers the same rectangle, so it must not take the
    // touches meant for the text below it.
    textBoxBorder_->setTouchable(false);
    searchButton_ = addChild(std::make_shared<ImageButton>(ImageRepository::instance().searchTexture));
    searchButton_->setName("searchButton");
    searchButton_->validate();
    searchButton_->setEnabled(false);

    // Typing during a search does not turn the button on: one search runs at a time.
    subscriptions_ += textBox_->addEventListener(runtime::Event::CHANGE, [this] {
        searchButton_->setEnabled(!textBox_->text().empty() && !searching_);
    });
    subscriptions_ += textBox_->addEventListener(runtime::TextInput::ENTER, [this] {
        if (searchButton_->enabled()) search();
    });
    runtime::DisplayObject* button = searchButton_.get();
    subscriptions_ += searchButton_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this, button](runtime::TouchEvent& e) {
            const runtime::Touch* touch = e.getTouch(button, runtime::TouchPhase::Ended);
            if (!touch) return;
            // Not when the finger slid off the button, nor when the list took the touch to scroll.
            runtime::Stage* stage = button->stage();
            if (stage && stage->touchProcessor().touchClaimant(touch->id())) return;
            if (!button->hitTest(touch->getLocation(*button))) return;
            search();
        });
    // The dispatcher is a plain pointer the row does not own. Without one, searching_ stays false
    // and only the text decides about the button.
    if (host_.searchView) {
        subscriptions_ += host_.searchView->addEventListener(SearchView::SEARCH_STARTED, [this] {
            searching_ = true;
            searchButton_->setEnabled(false);
        });
        subscriptions_ += host_.searchView->addEventListener(SearchView::SEARCH_COMPLETE, [this] {
            searching_ = false;
            searchButton_->setEnabled(true);
        });
    }
}

void SearchViewUsersListTitleItemView::search() {
    if (host_.search) host_.search(textBox_->text());
}

void SearchViewUsersListTitleItemView::validateSize() {
    const double W = explicitWidth();
    const double d = Constants::DISTANCE_BETWEEN_CONTROLS;
    // A row narrower than its two margins gets a box of width 0, not a negative one: W = 15 and d
    // = 10 give -5, hence 0.
    const int boxWidth = std::max(0, int(W - 2 * d));
    const int boxHeight = Constants::TEXT_BOX_LINE_HEIGHT;
    textBox_->setPosition(d, d);
    textBox_->setSize(boxWidth, boxHeight);
    textBoxBorder_->setPosition(d, d);
    textBoxBorder_->setExplicitSize(boxWidth, boxHeight);
    textBoxBorder_->validate();
    // Validated before its width is read, since the button is placed by its right edge, d from the
    // row's end. neededHeight in turn reads the y set here.
    searchButton_->validate();
    searchButton_->setPosition(W - d - searchButton_->width(), d + boxHeight + d);
    neededHeight = static_cast<int>((searchButton_->y() + 2 * d) * 0.6);
}

void SearchViewUsersListTitleItemView::dispose() {
    // The handlers capture this, so they go before the base class tears the row down.
    subscriptions_.clear();
    TitleItemView::dispose();
}

}  // namespace halvane
