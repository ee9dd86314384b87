/*
 * The root of the display tree, which also starts and ends the services the screens use. Being
 * added to the stage triggers the wiring, in a fixed order, and shows the loading animation; the
 * image repository's ready event then puts in the list, loads the stored users and starts the
 * log-in. From there on displayStack_ holds the list at the bottom and the open screens above it,
 * and a single transition lock keeps pushes and pops from overlapping. The refresh cycle calls
 * back into the window to mark loading. Disposal stops everything timed, then the display
 * children, and the services last.
 */
#include "PhotoStreamView/PhotoStreamView.h"
#include "SearchView/SearchView.h"
#include "screens/ServerBox.h"
#include "screens/UsersAndTagsView.h"
#include "shell/MainWindow.h"
#include "video/VideoControl.h"

#include "app/Constants.h"
#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "graphics/ImageRepository.h"
#include "graphics/TextMeasurer.h"
#include "graphics/UserNameLabelsRepository.h"
#include "lists/MainUsersList.h"
#include "lists/MainWindowUsersListTitleItemView.h"
#include "lists/Negative.h"
#include "lists/PhotoStreamsList.h"
#include "lists/PhotosListClickEvent.h"
#include "lists/MainUsersList.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "model/StoredUsersReader.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/Application.h"
#include "runtime/animation/Juggler.h"
#include "runtime/animation/Tween.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/WhileAlive.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/net/HttpClient.h"
#include "runtime/text/Fonts.h"
#include "service/mastodon/MastodonBackend.h"
#include "service/v1/Instagram.h"
#include "shell/AppData.h"
#include "shell/Contribution.h"
#include "shell/Prompts.h"
#include "shell/RefreshCycle.h"
#include "shell/UserData.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace halvane {

namespace {

// The window of the run, while it lives.
struct CurrentMainWindow {
    MainWindow* window = nullptr;
};

MainWindow*& theInstance() { return runtime::AppContext::current().get<CurrentMainWindow>().window; }

constexpr double LOADING_LABEL_FONT_SIZE = 42;
constexpr double FEW_MINUTES_LABEL_FONT_SIZE = 20;
// The photo-stream screen's negative is drawn this long after the list appears, off its first frame.
constexpr double USER_VIEW_NEGATIVE_DELAY = 0.25;

}  // namespace

MainWindow* MainWindow::instance() {
    const auto* current = runtime::AppContext::current().find<CurrentMainWindow>();
    return current ? current->window : nullptr;
}

MainWindow::MainWindow(MainWindowServices services) : services_(std::move(services)) {
    // The window is registered twice, here and in WindowNavigator's slot on the next line; the
    // destructor and dispose() clear each slot separately, and only if it still points to this
    // window.
    theInstance() = this;
    setInstance(this);
    // The services need the stage and its size, which a window under construction does not have,
    // so the wiring waits for this event.
    addedToStage_ = addEventListener(runtime::Event::ADDED_TO_STAGE, [this] { onAddedToStage(); });
}

MainWindow::~MainWindow() {
    if (instance() == this) theInstance() = nullptr;
    if (WindowNavigator::instance() == this) setInstance(nullptr);
}

// The start-up wiring. The order matters: each service may use those created before it.
void MainWindow::onAddedToStage() {
    if (!stage()) return;
    // Dropping the subscription makes the wiring run once, even if the window is later added to a
    // stage again.
    addedToStage_.reset();
    // Tells dispose() that the singletons below were created by this window and are its to reset.
    wired_ = true;
    auto& stage = *this->stage();
    const double W = stage.stageWidth();
    const double H = stage.stageHeight();

    keyDown_ = services_.application.overlay().addEventListener<runtime::KeyboardEvent>(
        runtime::KeyboardEvent::KEY_DOWN, [this](runtime::KeyboardEvent& event) { onKeyDown(event); });
    // The stage already has the window's full size, which is the renderer's viewport.
    services_.http.setIdleTimeout(HTTP_IDLE_TIMEOUT_MS);
    setAlpha(0.999);
    VideoControl::initInstance(services_.application);
    prompts_ = std::make_unique<Prompts>(services_.application.systemUrls(), PromptSettings{});
    // Captures the application and not the window, so the purchase factory does not depend on the
    // window's lifetime.
    Contribution::setEnvironment({[&application = services_.application] { return application.makePurchaseService(); },
                                  services_.application.stagePointer(), PromptSettings{}});
    runtime::Fonts::init();
    UsersAndTagsCache::initInstance();
    TextMeasurer::initInstance();
    Constants::initSizeConstants(W, H);
    TextMeasurer::initTextBoxLineHeight();
    PhotosListNinePhotosItemView::initializeSizes(W, H);
    ImageRepository::Dependencies images{services_.http, services_.application.tasks(), W, H};
    // Without a directory in the services, the default of Dependencies stays in force.
    if (services_.imagesDirectory) images.imagesDirectory = *services_.imagesDirectory;
    images.diskCache = services_.imageCache;
    ImageRepository::initInstance(std::move(images));
    // The second half of the start-up hangs on this event: the list, the stored users and the
    // log-in all wait for it.
    imageRepositoryReady_ = ImageRepository::instance().addEventListener(ImageRepository::IMAGE_REPOSITORY_READY,
                                                                         [this] { onImageRepositoryReady(); });
    UserNameLabelsRepository::initInstance(stage);
    // Also creates UserData, which the loading animation below reads, and must run before the
    // refresh cycle listens to the client.
    makeBackend(stage);
    // Listens to the client's notices and the repository's "ImageDeleted".
    refreshCycle_ = std::make_shared<RefreshCycle>(static_cast<RefreshHost&>(*this));
    refreshCycle_->listen();
    users.clear();
    // Child order is drawing order: the background is added first so that the loading sprite lies
    // over it.
    initBackground();
    initLoadingSprite();
    startLoadingAnimation(UserData::instance().isFirstLogIn);
}

// Chooses the photo service. Without Mastodon settings the Instagram singleton serves and backend_
// stays null, which dispose() later uses to tell the two cases apart. Either way UserData exists
// when this returns.
void MainWindow::makeBackend(runtime::Stage& stage) {
    // Keeps a pointer to the stage and reads the size when called, so callers get the size of that
    // moment.
    auto stageSize = [stage = &stage] { return runtime::Point{stage->stageWidth(), stage->stageHeight()}; };
    if (!services_.mastodon) {
        UserData::initInstance(services_.database);
        Instagram::initInstance({services_.instagramSettings, services_.http, services_.encryptedStore,
                                 services_.application.tasks(), services_.createWebView, services_.closeBar,
                                 std::move(stageSize)});
        return;
    }
    MastodonDependencies deps{*services_.mastodon, services_.http, services_.encryptedStore, services_.application.tasks(),
                              services_.application.timers(), services_.createWebView, services_.closeBar,
                              std::move(stageSize), nullptr, nullptr};
    if (services_.serverChoice) {
        serverBoxText_ = services_.serverChoice->prefill;
        deps.chooseServer = runtime::whileAlive(weak_from_this(), [this](std::function<void(const std::string&)> onChosen) {
            askForServer(std::move(onChosen));
        });
    }
    auto backend = std::make_unique<MastodonBackend>(std::move(deps));
    // Ids are unique only per server: each server account has a copy of its own. Before the sign-in
    // it is the one the stored token belongs to.
    std::string session = backend->storedSessionKey();
    // With no stored session the key is the configured server and a bar alone, so the app opens a
    // copy tied to that server before anyone has signed in.
    if (session.empty()) session = services_.mastodon->server + "|";
    UserData::initInstance(services_.database, std::move(session));
    // Heard before the refresh cycle hears it.
    signedIn_ = backend->addEventListener(PhotoBackend::LOGGED_IN, [this] { useSessionCopy(); });
    serverLeft_ = backend->addEventListener(MastodonBackend::SERVER_LEFT, [this] { onServerLeft(); });
    backend_ = std::move(backend);
}

// Shows the server box and passes the chosen origin on. The loading animation gives way to the box
// and comes back once an origin is chosen, before onChosen continues the sign-in.
void MainWindow::askForServer(std::function<void(const std::string& origin)> onChosen) {
    if (!stage()) return;
    stopLoadingAnimation();
    // A second request while the box is still up reuses it and opens it again with the new
    // callback.
    if (!serverBox_) {
        serverBox_ = std::make_shared<ServerBox>(services_.http);
        serverBox_->setName("serverBox");
        addChild(serverBox_);
        serverBox_->setExplicitSize(int(stage()->stageWidth()), int(stage()->stageHeight()));
        serverBox_->validate();
    }
    // The text kept for next time loses only an https prefix, which is 8 characters long; an http
    // origin is kept whole, so that the box does not take it for https. The callback is tied to
    // the window's lifetime.
    serverBox_->open(serverBoxText_, runtime::whileAlive(weak_from_this(), [this, onChosen = std::move(onChosen)](
                                                                              const std::string& origin) {
        // https is what the box assumes: the next time it shows the address as the user would type it.
        serverBoxText_ = origin.starts_with("https://") ? origin.substr(8) : origin;
        if (serverBox_) {
            removeChild(serverBox_.get(), true);
            serverBox_.reset();
        }
        startLoadingAnimation(UserData::instance().isFirstLogIn);
        onChosen(origin);
    }));
}

void MainWindow::onServerLeft() {
    // The account's copy stays as it is for a later sign-in; the sign-out's reset clears this one.
    UserData::instance().useSession("|");
    // Written under the same condition as in useSessionCopy(), so a server is forgotten only where
    // servers are remembered at all.
    if (services_.serverChoice && services_.serverChoice->remember)
        AppData::rememberServer(services_.database, "");
}

// Runs at log-in and switches the stored data to the account that signed in. Its listener is
// registered in makeBackend(), before the refresh cycle exists, so the users are already that
// account's when the cycle hears of the log-in.
void MainWindow::useSessionCopy() {
    if (backend_ && services_.serverChoice && services_.serverChoice->remember)
        AppData::rememberServer(services_.database, static_cast<MastodonBackend&>(*backend_).settings().server);
    auto& userData = UserData::instance();
    const std::string session = PhotoBackend::instance().sessionKey();
    // Logging in again to the same account keeps the users and strips already loaded.
    if (session.empty() || session == userData.session()) return;
    userData.useSession(session);
    // loadUsersFromUserData() appends, so the former account's users must go first.
    users.clear();
    loadUsersFromUserData();
    // The cast gives null when no list is set yet or it is of another type; the strips are then
    // left to whoever sets up the list.
    if (auto* strips = dynamic_cast<MainUsersList*>(list_.get())) {
        strips->resetStrips();
        for (const auto& user : users) strips->appendStrip(user);
        strips->validateList();
    }
}

void MainWindow::onImageRepositoryReady() {
    // A list put in earlier through setList() is kept, and the standard one is not built.
    if (!list_) {
        auto mainList = std::make_shared<PhotoStreamsList>();
        setList(mainList);
        // The title row asks through callbacks, so it sees the loading and log-in state of the
        // moment and not a copy made here.
        MainWindowUsersListTitleItemView::Host titleHost{
            this, [this] { return isLoading; }, [] { return PhotoBackend::instance().isLoggedIn(); },
            [this] { refresh(); }, [this] { showSearchView(); }, [this] { logout(); }};
        mainList->init([titleHost] { return std::make_shared<MainWindowUsersListTitleItemView>(titleHost); });
    }
    // Strips on every screen report their taps up the display list.
    stripClick_ = addEventListener<PhotosListClickEvent>(
        Negative::STRIP_CLICK, [this](PhotosListClickEvent& e) { onStripClick(e.photoStream, e.photo); });
    // The strip textures are built before the stored users are loaded, and the log-in comes last,
    // so that the stored users are in place when it starts.
    resize();
    loadUsersFromUserData();
    refreshCycle_->loginToInstagram();
}

void MainWindow::onStripClick(const std::shared_ptr<PhotoStream>& photoStream, const std::shared_ptr<Photo>& photo) {
    showUserView(photoStream, photo);
}

// beginTransition() stands last in the test because it takes the lock: were it called before a
// check that fails, the lock would stay taken and no screen could open or close again.
void MainWindow::showUserView(const std::shared_ptr<PhotoStream>& user, const std::shared_ptr<Photo>& photo) {
    // No screen goes over the loading screen before the list exists.
    if (displayStack_.empty() || !user || !stage() || !beginTransition()) return;
    // A tap can come before the delayed build set up in resize() has run, so the texture is made
    // now if it is missing.
    ensureUserViewNegative();
    auto screen = std::make_shared<PhotoStreamView>(services_.application.juggler(), services_.application.timers());
    addChild(screen);
    screen->setExplicitSize(int(stage()->stageWidth()), int(stage()->stageHeight()));
    // The screen gets its size and its content before the push, so both are in place when it
    // starts to fade in.
    screen->showUser(user, photo);
    pushSpriteToDisplayStach(screen);
}

void MainWindow::showSearchView() {
    // Only looks at the lock. showScreen() takes it, and would refuse if it were already taken
    // here.
    if (displayStack_.empty() || inTransition_ || !stage()) return;
    auto view = std::make_shared<SearchView>(services_.application.timers());
    if (!showScreen(view)) return;
    // Set only once the screen is really on the stack; the pop clears it when the screen is gone
    // from there.
    searchView = std::move(view);
}

void MainWindow::hideSearchView() { hideScreen(); }

void MainWindow::showUsersAndTagsView(const std::shared_ptr<Control>& commentControl,
                                      const std::vector<std::string>& userNames, const std::vector<std::string>& tags) {
    // As in showUserView(), the lock is taken last, once nothing else can refuse.
    if (displayStack_.empty() || !commentControl || !stage() || !beginTransition()) return;
    auto screen = std::make_shared<UsersAndTagsView>(services_.application.timers());
    addChild(screen);
    screen->setExplicitSize(int(stage()->stageWidth()), int(stage()->stageHeight()));
    screen->validate();
    screen->load(commentControl, userNames, tags);
    pushSpriteToDisplayStach(screen);
}

// Builds the strip textures at once and puts off the larger screen's negative, so that the two do
// not fall in the same frame.
void MainWindow::resize() {
    ImageRepository::instance().buildStripNegativeTextures();
    UserNameLabelsRepository::instance().resize();
    auto& juggler = services_.application.juggler();
    // A repeated resize replaces the pending build, so one delayed call at most is waiting.
    if (userViewNegativeLater_) juggler.remove(userViewNegativeLater_);
    auto build = runtime::whileAlive(weak_from_this(), [this] {
        userViewNegativeLater_.reset();
        ensureUserViewNegative();
    });
    userViewNegativeLater_ = juggler.delayCall(std::move(build), USER_VIEW_NEGATIVE_DELAY);
}

// Called from the delayed build and from showUserView(). Whichever comes first builds the texture,
// and the other finds it and does nothing.
void MainWindow::ensureUserViewNegative() {
    if (!ImageRepository::hasInstance()) return;
    auto& images = ImageRepository::instance();
    if (!images.userViewNegativeBackgrounTexture) images.buildUserViewNegativeTexture();
}

void MainWindow::onKeyDown(runtime::KeyboardEvent& event) {
    // With a screen above the list the screen handles the back key; the app must not be left.
    if (event.keyCode() == runtime::KeyboardEvent::BACK && displayStack_.size() > 1) event.preventDefault();
}

void MainWindow::initBackground() {
    background_ = addChild(std::make_shared<runtime::Quad>(stage()->stageWidth(), stage()->stageHeight()));
    background_->setName("background");
    // White at vertex 0 runs to the darkest grey at vertex 3, with vertices 1 and 2 sharing the
    // step between.
    background_->setVertexColor(0, 0xFFFFFF);
    background_->setVertexColor(1, 0xCCCCCC);
    background_->setVertexColor(2, 0xCCCCCC);
    background_->setVertexColor(3, 0x999999);
}

void MainWindow::initLoadingSprite() {
    loadingSprite_ = addChild(std::make_shared<runtime::DisplayObjectContainer>());
    loadingSprite_->setName("loadingSprite");
    loadingSprite_->setVisible(false);

    loadingLabel_ = loadingSprite_->addChild(std::make_shared<FTELabel>(LOADING_LABEL_FONT_SIZE));
    loadingLabel_->setName("loadingLabel");
    loadingLabel_->setText("Loading...");
    // The labels are validated before their width and height are read, since the whole layout
    // below is computed from those sizes.
    loadingLabel_->validate();

    fewMinutesLabel_ = loadingSprite_->addChild(std::make_shared<FTELabel>(FEW_MINUTES_LABEL_FONT_SIZE));
    fewMinutesLabel_->setName("fewMinutesLabel");
    fewMinutesLabel_->setText("The first log-in may take a few minutes");
    fewMinutesLabel_->validate();
    fewMinutesLabel_->setPosition(0, loadingLabel_->height());

    const double labelWidth = loadingLabel_->width();
    const double barHeight = loadingLabel_->height() / 10;
    // Kept in a field of its own because the bar shows progress through its scale: at value 0 its
    // displayed width is 0 and no use for the layout.
    loadingProgressBarFullWidth_ = 1.2 * labelWidth;
    loadingProgressBar_ = loadingSprite_->addChild(
        std::make_shared<runtime::Quad>(loadingProgressBarFullWidth_, barHeight, 0x000000));
    loadingProgressBar_->setName("loadingProgressBar");
    setLoadingProgressBarValue(0);

    // With a label 200 wide and a hint 300 wide, the content is 300 wide, the label goes to x 50,
    // and the bar, 240 wide when full, to 50 + (200 - 240) / 2 = 30.
    const double contentWidth = std::max(labelWidth, fewMinutesLabel_->width());
    loadingLabel_->setX(int((contentWidth - labelWidth) / 2));
    loadingProgressBar_->setPosition(loadingLabel_->x() + (labelWidth - loadingProgressBarFullWidth_) / 2,
                                     fewMinutesLabel_->y() + fewMinutesLabel_->height() + barHeight);

    // Centred on the bounds of everything it holds, the full bar included.
    const runtime::Rectangle content{std::min(0.0, loadingProgressBar_->x()), 0,
                                     std::max(contentWidth, loadingProgressBar_->x() + loadingProgressBarFullWidth_) -
                                         std::min(0.0, loadingProgressBar_->x()),
                                     loadingProgressBar_->y() + barHeight};
    // If both texts are 200 wide, the bar starts at -20 and ends at 220, so the content is 240
    // wide with its middle at 100. On a stage 1000 wide the sprite then goes to x 400.
    loadingSprite_->setPosition(int(stage()->stageWidth() / 2 - (content.x + content.width / 2)),
                                int(stage()->stageHeight() / 2 - (content.y + content.height / 2)));

    loadingSprite_->setFilter(runtime::GlowFilter{0x000000, 1.0, 0.0, 0.0, 1.0});
    // The setter uses a bare pointer and the tween gets a weak one, so the tween does not keep the
    // sprite alive.
    auto* sprite = loadingSprite_.get();
    loadingSpriteBlurTween_ = std::make_shared<runtime::Tween>(std::weak_ptr(loadingSprite_), LOADING_GLOW_TIME,
                                                               runtime::Transitions::easeInOut);
    // Built once here; starting and stopping the animation only adds the tween to the juggler or
    // removes it.
    loadingSpriteBlurTween_
        ->animateFromTo(
            [sprite](double blur) {
                if (auto* glow = sprite->filter()) glow->blurX = glow->blurY = blur;
            },
            0, LOADING_GLOW_MAX_BLUR)
        .setReverse(true)
        .setRepeatCount(0);
}

void MainWindow::setLoadingProgressBarValue(double value) {
    // Values outside the range are held to it: 1.3 fills the bar and -0.2 empties it. Before the
    // bar exists the call does nothing.
    if (loadingProgressBar_) loadingProgressBar_->setScaleX(std::clamp(value, 0.0, 1.0));
}

void MainWindow::startLoadingAnimation(bool isFirstLogin) {
    // Visibility doubles as the running flag: a second start neither resets the progress nor adds
    // the tween again.
    if (!loadingSprite_ || loadingSprite_->visible()) return;
    loadingSprite_->setVisible(true);
    fewMinutesLabel_->setVisible(isFirstLogin);
    setLoadingProgressBarValue(0);
    services_.application.juggler().add(loadingSpriteBlurTween_);
}

// Leaves the progress where it was, as the next start sets it back to 0.
void MainWindow::stopLoadingAnimation() {
    if (!loadingSprite_) return;
    loadingSprite_->setVisible(false);
    services_.application.juggler().remove(loadingSpriteBlurTween_);
}

// --- screen stack ---------------------------------------------------------------------------------

void MainWindow::setList(std::shared_ptr<runtime::DisplayObjectContainer> list) {
    // Setting the list already shown must not remove and re-add it.
    if (!list || list == list_) return;
    if (list_) {
        // Another list (a test's) takes the place of the one shown, while no screen is above it.
        if (displayStack_.size() > 1) return;
        displayStack_.clear();
        list_->removeFromParent(true);
    }
    list_ = std::move(list);
    // Placed directly above the loading sprite, so anything already over the sprite stays on top:
    // with the background at 0, the sprite at 1 and the server box at 2, the list takes 2 and the
    // box moves to 3.
    if (loadingSprite_) {
        addChildAt(list_, getChildIndex(loadingSprite_.get()) + 1);
    } else {
        addChild(list_);
    }
    displayStack_.push_back(list_);
}

// Takes the transition lock. It is released by the callback in endTransitionLater(), so a caller
// that gets true must go on to push or pop a screen.
bool MainWindow::beginTransition() {
    if (inTransition_) return false;
    inTransition_ = true;
    return true;
}

bool MainWindow::showScreen(std::shared_ptr<runtime::DisplayObjectContainer> screen) {
    // No screen goes over the loading screen before the list exists.
    if (displayStack_.empty() || !screen || !stage() || !beginTransition()) return false;
    addChild(screen);
    // Only a Control is stretched to the stage and validated; another container enters at its own
    // size, although the animation centres it as if it filled the stage.
    if (auto* control = dynamic_cast<Control*>(screen.get())) {
        control->setExplicitSize(int(stage()->stageWidth()), int(stage()->stageHeight()));
        control->validate();
    }
    pushSpriteToDisplayStach(screen);
    return true;
}

bool MainWindow::hideScreen(bool returnToMainWindow) {
    // The list is never popped.
    if (displayStack_.size() < 2 || !beginTransition()) return false;
    popSpriteFromDisplayStack(returnToMainWindow);
    return true;
}

// Scales a stage-sized screen about the middle of the stage: at width 1000 and scale 0.5, x is 500
// - 250 = 250.
void MainWindow::placeScreen(runtime::DisplayObject& screen, double scale, double alpha) const {
    const double W = stage()->stageWidth();
    const double H = stage()->stageHeight();
    screen.setScale(scale);
    screen.setAlpha(alpha);
    screen.setPosition(W / 2 - W * scale / 2, H / 2 - H * scale / 2);
}

// Animates from the screen's present values, so an entering screen has to be placed first. The
// target position uses the formula of placeScreen(); as position and scale follow the same easing,
// the centre stays still on the way.
void MainWindow::animateScreen(const std::shared_ptr<runtime::DisplayObjectContainer>& screen, double scale,
                               double alpha) {
    const double W = stage()->stageWidth();
    const double H = stage()->stageHeight();
    auto* s = screen.get();
    auto tween = services_.application.juggler().tween(screen, PHOTO_VIEW_TRANSITION_TIME,
                                                       runtime::Transitions::easeInOut);
    tween->animate([s] { return s->scaleX(); }, [s](double v) { s->setScaleX(v); }, scale)
        .animate([s] { return s->scaleY(); }, [s](double v) { s->setScaleY(v); }, scale)
        .animate([s] { return s->alpha(); }, [s](double v) { s->setAlpha(v); }, alpha)
        .animate([s] { return s->x(); }, [s](double v) { s->setX(v); }, W / 2 - W * scale / 2)
        .animate([s] { return s->y(); }, [s](double v) { s->setY(v); }, H / 2 - H * scale / 2);
}

void MainWindow::endTransitionLater(std::function<void()> onEnd) {
    // Timed by the window, not by a screen's tween: the tween of a screen disposed midway stops
    // without completing, and the window would ignore every later show and hide. Added after the
    // screens' tweens, it runs in the frame of their last step.
    auto end = runtime::whileAlive(weak_from_this(), [this, onEnd = std::move(onEnd)] {
        // onEnd runs before the lock is released, so a show or hide it called would still be
        // refused.
        transitionEnd_.reset();
        onEnd();
        inTransition_ = false;
    });
    // Held so that dispose() can take the pending call out of the juggler.
    transitionEnd_ = services_.application.juggler().delayCall(std::move(end), PHOTO_VIEW_TRANSITION_TIME);
}

// Expects a stack that is not empty, the lock taken and the screen already added as a child. The
// stack changes at once; only the look of it is animated.
void MainWindow::pushSpriteToDisplayStach(const std::shared_ptr<runtime::DisplayObjectContainer>& screen) {
    auto formerTop = displayStack_.back();
    // Neither screen takes touches while they cross. The former top stays untouchable for as long
    // as it is covered, until a pop reveals it.
    formerTop->setTouchable(false);
    screen->setTouchable(false);
    displayStack_.push_back(screen);

    placeScreen(*screen, PHOTO_VIEW_TRANSITION_MAX_SCALE, 0);
    screen->setVisible(true);
    animateScreen(screen, 1, 1);
    animateScreen(formerTop, PHOTO_VIEW_TRANSITION_MIN_SCALE, 0);
    // Weak pointers let either screen be disposed during the animation; the step for it is then
    // skipped.
    endTransitionLater([former = std::weak_ptr(formerTop), entering = std::weak_ptr(screen)] {
        // Covered screens stay in the stack, hidden, so they let go of their images.
        if (auto f = former.lock()) f->setVisible(false);
        if (auto e = entering.lock()) e->setTouchable(true);
    });
}

void MainWindow::popSpriteFromDisplayStack(bool returnToMainWindow) {
    if (displayStack_.size() < 2) return;
    auto leaving = displayStack_.back();
    // Off the stack at once, but still a child of the window until the animation ends, so the
    // stack's top is already the screen being revealed.
    displayStack_.pop_back();
    // With the list, A, B and C on the stack, C animates out, B and A are removed here, and the
    // loop stops at the list.
    if (returnToMainWindow) {
        // The screens between the top and the list go at once, unseen.
        while (displayStack_.size() > 1) {
            auto middle = displayStack_.back();
            displayStack_.pop_back();
            removeChild(middle.get(), true);
        }
    }
    auto newTop = displayStack_.back();
    leaving->setTouchable(false);
    newTop->setTouchable(false);

    animateScreen(leaving, PHOTO_VIEW_TRANSITION_MAX_SCALE, 0);
    // The revealed screen was hidden when it was covered, so it is put at the small scale, fully
    // transparent, before it is made visible.
    placeScreen(*newTop, PHOTO_VIEW_TRANSITION_MIN_SCALE, 0);
    newTop->setVisible(true);
    animateScreen(newTop, 1, 1);
    // The leaving screen is removed only now, since it has to stay on display for its fade-out.
    endTransitionLater([this, gone = std::weak_ptr(leaving), revealed = std::weak_ptr(newTop)] {
        if (auto g = gone.lock()) removeChild(g.get(), true);
        if (auto r = revealed.lock()) r->setTouchable(true);
    });
    // However the search screen left the stack, the window no longer holds it.
    if (searchView && std::find(displayStack_.begin(), displayStack_.end(), searchView) == displayStack_.end())
        searchView.reset();
}

// --- refresh cycle --------------------------------------------------------------------------------

void MainWindow::askUserForStuff() {
    // Prompts exist only between the wiring and dispose(); outside that span the request is
    // dropped. The same holds for askUserToLike().
    if (prompts_) prompts_->askUserForStuff();
}

void MainWindow::askUserToLike() {
    if (prompts_) prompts_->askUserToLike();
}

// Null before a list is set, or when the list is of another type, so callers have to check.
MainUsersList* MainWindow::mainUsersList() { return dynamic_cast<MainUsersList*>(list_.get()); }

void MainWindow::onRefreshStart() {
    // The flag changes before the event goes out, so a listener that reads isLoading sees the new
    // state. onRefreshEnd() keeps the same order.
    isLoading = true;
    dispatchEventWith(REFRESH_START);
}

void MainWindow::onRefreshEnd() {
    isLoading = false;
    dispatchEventWith(REFRESH_END);
}

void MainWindow::onActivate() {
    // An activation during a refresh does not ask for a second one.
    if (!isLoading) refresh();
}

void MainWindow::refresh() {
    // Null before the wiring and after dispose(); a refresh asked for then is dropped, and so is a
    // log-out.
    if (refreshCycle_) refreshCycle_->refresh();
}

void MainWindow::logout() {
    if (refreshCycle_) refreshCycle_->logout();
}

// Adds the stored users to the end of users without clearing it, so a caller replacing them must
// empty the list first. With no stored text nothing changes.
void MainWindow::loadUsersFromUserData() {
    const auto& text = UserData::instance().usersJSON;
    if (!text) return;
    auto loaded = StoredUsersReader::read(*text);
    users.insert(users.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
}

void MainWindow::saveUsersToUserData() {
    auto& userData = UserData::instance();
    // Written straight as text: a caption with invalid UTF-8 must not make the save throw.
    userData.usersJSON = User::usersToJSONText(users);
    // The text set above is only in memory until this call.
    userData.save();
}

// The order counts: first whatever the juggler could still call, then the subscriptions and the
// refresh cycle, then the display children, and the services last.
void MainWindow::dispose() {
    if (isDisposed()) return;
    auto& juggler = services_.application.juggler();
    if (loadingSpriteBlurTween_) juggler.remove(loadingSpriteBlurTween_);
    if (transitionEnd_) juggler.remove(transitionEnd_);
    transitionEnd_.reset();
    if (userViewNegativeLater_) juggler.remove(userViewNegativeLater_);
    userViewNegativeLater_.reset();
    // Must come before the stack is cleared, as the stack is what names the screens whose tweens
    // have to stop.
    for (const auto& screen : displayStack_) juggler.removeTweens(screen.get());
    displayStack_.clear();
    list_.reset();
    searchView.reset();
    addedToStage_.reset();
    keyDown_.reset();
    imageRepositoryReady_.reset();
    if (refreshCycle_) refreshCycle_->dispose();
    refreshCycle_.reset();
    // The children are disposed while the singletons still exist, so their own clean-up can use
    // them.
    DisplayObjectContainer::dispose();
    if (serverBox_) serverBox_->dispose();
    serverBox_.reset();
    // A window that never reached a stage created no singletons, and must not reset those of
    // another window.
    if (wired_) {
        // The subscriptions to the backend are dropped before the backend itself.
        signedIn_.reset();
        serverLeft_.reset();
        if (backend_)
            backend_.reset();
        else
            Instagram::resetInstance();
        UserData::resetInstance();
        UserNameLabelsRepository::resetInstance();
        ImageRepository::resetInstance();
        UsersAndTagsCache::resetInstance();
        VideoControl::resetInstance();
        Contribution::dispose();
        prompts_.reset();
    }
    // Cleared here as well as in the destructor, because a shared pointer may keep a disposed
    // window alive, and instance() must no longer return it.
    if (instance() == this) theInstance() = nullptr;
    if (WindowNavigator::instance() == this) setInstance(nullptr);
}

}  // namespace halvane
