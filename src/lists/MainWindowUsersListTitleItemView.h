#pragma once

#include "controls/ImageButton.h"
#include "graphics/HalvaneTitleLabel.h"
#include "lists/TitleItemView.h"
#include "runtime/animation/Tween.h"

#include <functional>
#include <memory>
#include <string_view>

namespace halvane {

namespace runtime {
class TouchEvent;
}

// The main screen's title row: the product title and the refresh, search and log-out buttons.
// During a refresh the refresh icon spins, one turn in three seconds, and all three buttons are
// off; afterwards search stays off while nobody is logged in.
class MainWindowUsersListTitleItemView : public TitleItemView {
public:
    static constexpr std::string_view REFRESH_START = "refreshStart";
    static constexpr std::string_view REFRESH_END = "refreshEnd";
    static constexpr double REFRESH_TURN_DURATION = 3;

    // What the row needs of the main window.
    struct Host {
        // Dispatches REFRESH_START and REFRESH_END.
        runtime::EventDispatcher* window = nullptr;
        std::function<bool()> isLoading;
        std::function<bool()> isLoggedIn;
        std::function<void()> refresh;
        std::function<void()> showSearchView;
        std::function<void()> logout;
    };

    explicit MainWindowUsersListTitleItemView(Host host);

    void initialize() override;

    bool isRefreshing() const { return isRefreshing_; }
    bool isSpinning() const { return refreshTween_ != nullptr; }
    const std::shared_ptr<HalvaneTitleLabel>& title() const { return title_; }
    const std::shared_ptr<ImageButton>& refreshButton() const { return refreshButton_; }
    const std::shared_ptr<ImageButton>& searchButton() const { return searchButton_; }
    const std::shared_ptr<ImageButton>& logoutButton() const { return logoutButton_; }

    void dispose() override;
    std::string className() const override { return "MainWindowUsersListTitleItemView"; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<ImageButton> addButton(const std::shared_ptr<runtime::Texture>& texture,
                                           std::function<void()> action);
    void applyState();
    void startSpin();
    void stopSpin();

    Host host_;
    bool isRefreshing_ = false;
    std::shared_ptr<HalvaneTitleLabel> title_;
    std::shared_ptr<ImageButton> refreshButton_;
    std::shared_ptr<ImageButton> searchButton_;
    std::shared_ptr<ImageButton> logoutButton_;
    std::shared_ptr<runtime::Tween> refreshTween_;
    runtime::Subscription spinFrames_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
