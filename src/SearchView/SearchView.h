#pragma once

#include "graphics/Control.h"
#include "runtime/events/EventDispatcher.h"
#include "service/Accounts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class TimerScheduler;
class Tween;
}  // namespace halvane::runtime

namespace halvane {

class CornerBackButton;
class FTELabel;
class PhotoStreamsList;
class SearchViewUsersListTitleItemView;

// The search screen: a list of strips whose first row holds the query box and the search button,
// one strip per account found, and a centred label while searching ("Searching...", glowing) or
// when there is nothing to show. Created for each opening and discarded when popped; an answer
// that arrives after that, or after a newer search began, is ignored.
class SearchView : public Control {
public:
    static constexpr std::string_view SEARCH_STARTED = "searchStarted";
    static constexpr std::string_view SEARCH_COMPLETE = "searchComplete";
    static constexpr int MAX_USERS_COUNT = 10;
    static constexpr double LABEL_FONT_SIZE = 42;
    static constexpr double SEARCHING_GLOW_TIME = 3;
    static constexpr double SEARCHING_GLOW_MAX_BLUR = 5;
    static constexpr std::string_view SEARCHING_TEXT = "Searching...";
    static constexpr std::string_view NO_RESULTS_TEXT = "No results";
    static constexpr std::string_view UNAVAILABLE_TEXT = "Search is unavailable, please try again later";

    // Searches started since the app was last activated.
    static inline std::int32_t searchCount = 0;

    // The timers drive the back button's long press.
    explicit SearchView(runtime::TimerScheduler& timers);
    ~SearchView() override;

    void initialize() override;
    void search(const std::string& query);

    bool isSearching() const { return searching_; }
    const std::shared_ptr<PhotoStreamsList>& list() const { return list_; }
    const std::shared_ptr<FTELabel>& label() const { return label_; }
    const std::shared_ptr<CornerBackButton>& backButton() const { return backButton_; }
    // The list's first row, once the list has made it.
    std::shared_ptr<SearchViewUsersListTitleItemView> titleRow() const;

    void dispose() override;
    std::string className() const override { return "SearchView"; }

protected:
    void validateSize() override;
    void onShow() override;
    void onHide() override;

private:
    void onSearchComplete(const std::vector<AccountRef>& found);
    void onSearchFailed();
    void showLabel(std::string_view text);
    void stopSearching();
    void goBack();

    runtime::TimerScheduler& timers_;
    std::shared_ptr<PhotoStreamsList> list_;
    std::shared_ptr<FTELabel> label_;
    std::shared_ptr<runtime::Tween> searchingTween_;
    std::shared_ptr<CornerBackButton> backButton_;
    bool searching_ = false;
    // Which search an answer belongs to: only the latest one's is shown.
    std::uint64_t searchNumber_ = 0;
    runtime::Subscription frames_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
