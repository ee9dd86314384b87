#pragma once

#include "controls/Frame.h"
#include "controls/ImageButton.h"
#include "lists/TitleItemView.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/text/TextInput.h"

#include <functional>
#include <memory>
#include <string>

namespace halvane {

// The search screen's title row: the query box in its frame and the search button below its right
// end. The button is on only with text in the box, and off while a search runs, typing or not;
// Return in the box searches too, when the button would.
class SearchViewUsersListTitleItemView : public TitleItemView {
public:
    static constexpr std::uint32_t TEXT_BOX_FOCUSED_COLOR = 0xEEEEEE;

    // What the row needs of its screen.
    struct Host {
        // Dispatches "searchStarted" and "searchComplete".
        runtime::EventDispatcher* searchView = nullptr;
        std::function<void(const std::string& query)> search;
    };

    explicit SearchViewUsersListTitleItemView(Host host);

    void initialize() override;
    void dispose() override;

    const std::shared_ptr<runtime::TextInput>& textBox() const { return textBox_; }
    const std::shared_ptr<Frame>& textBoxBorder() const { return textBoxBorder_; }
    const std::shared_ptr<ImageButton>& searchButton() const { return searchButton_; }

    std::string className() const override { return "SearchViewUsersListTitleItemView"; }

protected:
    void validateSize() override;

private:
    void search();

    Host host_;
    bool searching_ = false;
    std::shared_ptr<runtime::TextInput> textBox_;
    std::shared_ptr<Frame> textBoxBorder_;
    std::shared_ptr<ImageButton> searchButton_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
