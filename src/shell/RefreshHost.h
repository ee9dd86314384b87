#pragma once

#include <memory>
#include <vector>

namespace halvane {

class MainUsersList;
class User;

// What the refresh cycle needs of the window it refreshes.
class RefreshHost {
public:
    // The followed accounts and the user's own, in display order; the cycle changes them.
    virtual std::vector<std::shared_ptr<User>>& usersToRefresh() = 0;
    // The main list of strips, when one is shown.
    virtual MainUsersList* mainUsersList() = 0;
    virtual void startLoadingAnimation(bool isFirstLogin) = 0;
    virtual void stopLoadingAnimation() = 0;
    // 0 to 1.
    virtual void setLoadingProgressBarValue(double value) = 0;
    // The persisted users.
    virtual void saveUsersToUserData() = 0;
    // The prompt test, after every refresh that reached the list.
    virtual void askUserForStuff() = 0;
    // A cycle starts or ends; each start is followed by one end.
    virtual void onRefreshStart() = 0;
    virtual void onRefreshEnd() = 0;

protected:
    ~RefreshHost() = default;
};

}  // namespace halvane
