#pragma once

#include "lists/WindowNavigator.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/EventDispatcher.h"
#include "service/mastodon/MastodonSettings.h"
#include "service/v1/InstagramSettings.h"
#include "shell/RefreshHost.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class Application;
class DelayedCall;
class DiskCache;
class EncryptedLocalStore;
class HttpClient;
class KeyboardEvent;
class LocalDatabase;
class Quad;
class Tween;
class WebView;
}  // namespace halvane::runtime

namespace halvane {

class FTELabel;
class MainUsersList;
class Photo;
class Prompts;
class PhotoStream;
class RefreshCycle;
class SearchView;
class ServerBox;
class User;
class PhotoBackend;
class WebViewCloseBar;

// What the window's start-up hands to the services it creates.
struct MainWindowServices {
    runtime::Application& application;
    runtime::HttpClient& http;
    // Holds the "UserData" store.
    std::shared_ptr<runtime::LocalDatabase> database;
    // Holds the access token.
    runtime::EncryptedLocalStore& encryptedStore;
    InstagramSettings instagramSettings;
    // Makes the web view of a login or logout page.
    std::function<std::shared_ptr<runtime::WebView>()> createWebView;
    // None: a bar that draws nothing (headless).
    std::shared_ptr<WebViewCloseBar> closeBar;
    // None: the images shipped with the app.
    std::optional<std::filesystem::path> imagesDirectory;
    // The back end: a Mastodon-compatible server's when given, else the v1 API's at
    // `instagramSettings`. The server's offline copy is kept per account.
    std::optional<MastodonSettings> mastodon;
    // The pictures kept between runs, owned by the app; none: every picture is downloaded.
    runtime::DiskCache* imageCache = nullptr;
    // Where the user chooses the server: the server box at a sign-in with no server in `mastodon`,
    // and after every sign-out. None: the server of `mastodon` is the only one.
    struct ServerChoice {
        // In the box when it first shows.
        std::string prefill;
        // The server signed in to is kept in "AppData" for the next start.
        bool remember = true;
    };
    std::optional<ServerChoice> serverChoice{};
};

// The root of the display list: the gradient background, the loading screen, the main list and
// the stack of screens pushed over it with a zoom-and-fade transition. Added to the stage, it
// creates the app's services in their fixed order; once the image repository is ready it shows
// the list and hands over to the refresh cycle.
class MainWindow : public runtime::DisplayObjectContainer, public WindowNavigator, public RefreshHost {
public:
    static constexpr std::string_view REFRESH_START = "refreshStart";
    static constexpr std::string_view REFRESH_END = "refreshEnd";
    static constexpr double PHOTO_VIEW_TRANSITION_TIME = 1;
    static constexpr double PHOTO_VIEW_TRANSITION_MAX_SCALE = 1.2;
    static constexpr double PHOTO_VIEW_TRANSITION_MIN_SCALE = 0.8;
    static constexpr long HTTP_IDLE_TIMEOUT_MS = 30000;
    static constexpr double LOADING_GLOW_TIME = 3;
    static constexpr double LOADING_GLOW_MAX_BLUR = 5;

    // The window of the run, or null.
    static MainWindow* instance();

    explicit MainWindow(MainWindowServices services);
    ~MainWindow() override;

    // The followed accounts and the user's own, in display order.
    std::vector<std::shared_ptr<User>> users;
    // True while a refresh runs; true from construction.
    bool isLoading = true;

    // --- screen stack -----------------------------------------------------------------------------
    // The main list becomes the bottom of the stack, above the loading screen: the window's own
    // PhotoStreamsList when the image repository is ready, unless a list was given before. A list
    // given later replaces the one shown while no screen is above it.
    void setList(std::shared_ptr<runtime::DisplayObjectContainer> list);
    const std::shared_ptr<runtime::DisplayObjectContainer>& list() const { return list_; }
    // The last entry is the screen on top.
    const std::vector<std::shared_ptr<runtime::DisplayObjectContainer>>& displayStack() const { return displayStack_; }
    bool inTransition() const override { return inTransition_; }
    const std::vector<std::shared_ptr<User>>& followedUsers() const override { return users; }
    // The open search screen, or null.
    std::shared_ptr<SearchView> searchView;

    // Pushes a screen with the forward transition: added as the topmost child and, when it is a
    // Control, sized to the stage and validated. Ignored (false) during a transition and before the
    // list exists. The show operations of the app's screens (the photo-stream, search and
    // users-and-tags screens) build their screen, then push it the same way.
    bool showScreen(std::shared_ptr<runtime::DisplayObjectContainer> screen);
    // Closes the top screen, or with returnToMainWindow every screen down to the list. Ignored
    // (false) during a transition and when only the list is left.
    bool hideScreen(bool returnToMainWindow = false);
    // The pop transition; the hide operations call it after their checks.
    void popSpriteFromDisplayStack(bool returnToMainWindow = false);

    // The screens' show and hide operations, each built like showScreen and hideScreen.
    void showUserView(const std::shared_ptr<PhotoStream>& user, const std::shared_ptr<Photo>& photo = nullptr) override;
    void hidePhotoView(bool returnToMainWindow = false) override { hideScreen(returnToMainWindow); }
    void showSearchView() override;
    void hideSearchView() override;
    void showUsersAndTagsView(const std::shared_ptr<Control>& commentControl,
                              const std::vector<std::string>& userNames, const std::vector<std::string>& tags) override;
    void hideUsersAndTagsView(bool returnToMainWindow = false) override { hideScreen(returnToMainWindow); }

    // --- loading screen ---------------------------------------------------------------------------
    // Shows the loading screen and starts its glow, unless it is already shown.
    void startLoadingAnimation(bool isFirstLogin) override;
    void stopLoadingAnimation() override;
    // 0 to 1; the bar grows from its left end.
    void setLoadingProgressBarValue(double value) override;

    const std::shared_ptr<runtime::Quad>& background() const { return background_; }
    const std::shared_ptr<runtime::DisplayObjectContainer>& loadingSprite() const { return loadingSprite_; }
    const std::shared_ptr<FTELabel>& loadingLabel() const { return loadingLabel_; }
    const std::shared_ptr<FTELabel>& fewMinutesLabel() const { return fewMinutesLabel_; }
    const std::shared_ptr<runtime::Quad>& loadingProgressBar() const { return loadingProgressBar_; }
    double loadingProgressBarFullWidth() const { return loadingProgressBarFullWidth_; }
    const std::shared_ptr<runtime::Tween>& loadingSpriteBlurTween() const { return loadingSpriteBlurTween_; }

    // --- refresh cycle ----------------------------------------------------------------------------
    // Called by the app at each activation: starts a refresh when none runs.
    void onActivate();
    // Starts a refresh cycle.
    void refresh();
    // Logs out (asking first when someone is logged in) and starts over.
    void logout();

    // --- main list --------------------------------------------------------------------------------
    // A tap on a strip of any list of strips: opens that stream's screen, at the photo when there
    // is one (the stream cell opens page 0).
    void onStripClick(const std::shared_ptr<PhotoStream>& photoStream, const std::shared_ptr<Photo>& photo = nullptr);
    // Null before the start-up wiring.
    RefreshCycle* refreshCycle() const { return refreshCycle_.get(); }
    // The server box while the sign-in asks for a server, else null.
    const std::shared_ptr<ServerBox>& serverBox() const { return serverBox_; }
    // The prompt test, after every refresh that reached the list; and the share prompt.
    void askUserForStuff() override;
    void askUserToLike();

    // The persisted users ("UserData").
    void loadUsersFromUserData();
    void saveUsersToUserData() override;

    // What the refresh cycle reaches: the users, the main list when it offers strips, and the
    // notices of a cycle's start and end (isLoading follows them).
    std::vector<std::shared_ptr<User>>& usersToRefresh() override { return users; }
    MainUsersList* mainUsersList() override;
    void onRefreshStart() override;
    void onRefreshEnd() override;

    // Ends the run of the window: its animations stop and the services its start-up created are
    // released, last created first.
    void dispose() override;

private:
    void onAddedToStage();
    void onImageRepositoryReady();
    void makeBackend(runtime::Stage& stage);
    // After a sign-in: the offline copy of the session that signed in.
    void useSessionCopy();
    // The server box, over everything; `onChosen` hears the server that answered as one.
    void askForServer(std::function<void(const std::string& origin)> onChosen);
    // After a sign-out that let the server go: the copy of no account until the next sign-in.
    void onServerLeft();
    void onKeyDown(runtime::KeyboardEvent& event);
    void initBackground();
    void initLoadingSprite();
    void resize();

    // The test every show and hide operation begins with: during a transition the request is
    // ignored (false); otherwise a transition begins.
    bool beginTransition();
    void pushSpriteToDisplayStach(const std::shared_ptr<runtime::DisplayObjectContainer>& screen);
    // Animates a screen's scale and opacity to the targets, keeping its centre on the stage centre.
    void animateScreen(const std::shared_ptr<runtime::DisplayObjectContainer>& screen, double scale, double alpha);
    // Ends the transition once its time is over: runs `onEnd`, then takes requests again.
    void endTransitionLater(std::function<void()> onEnd);
    void placeScreen(runtime::DisplayObject& screen, double scale, double alpha) const;
    void ensureUserViewNegative();

    MainWindowServices services_;
    std::vector<std::shared_ptr<runtime::DisplayObjectContainer>> displayStack_;
    std::shared_ptr<runtime::DisplayObjectContainer> list_;
    bool inTransition_ = false;
    std::shared_ptr<runtime::DelayedCall> transitionEnd_;
    std::shared_ptr<runtime::DelayedCall> userViewNegativeLater_;
    bool wired_ = false;
    // The back end when it is not the v1 client (which keeps its own instance).
    std::unique_ptr<PhotoBackend> backend_;
    runtime::Subscription signedIn_;
    runtime::Subscription serverLeft_;
    std::shared_ptr<ServerBox> serverBox_;
    // What the server box shows when it opens.
    std::string serverBoxText_;
    std::shared_ptr<RefreshCycle> refreshCycle_;
    std::unique_ptr<Prompts> prompts_;

    std::shared_ptr<runtime::Quad> background_;
    std::shared_ptr<runtime::DisplayObjectContainer> loadingSprite_;
    std::shared_ptr<FTELabel> loadingLabel_;
    std::shared_ptr<FTELabel> fewMinutesLabel_;
    std::shared_ptr<runtime::Quad> loadingProgressBar_;
    double loadingProgressBarFullWidth_ = 0;
    std::shared_ptr<runtime::Tween> loadingSpriteBlurTween_;

    runtime::Subscription addedToStage_;
    runtime::Subscription keyDown_;
    runtime::Subscription imageRepositoryReady_;
    runtime::Subscription stripClick_;
};

}  // namespace halvane
