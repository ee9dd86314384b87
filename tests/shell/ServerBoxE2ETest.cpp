// The sign-in through the server box, against the stand-in's Mastodon dialect over loopback: the
// server remembered from one start to the next, the box again after a sign-out, and each server
// account's offline copy kept when the user switches servers.
#include "support/RefreshApp.h"
#include "support/TreeQueries.h"

#include "cli/BackendChoice.h"
#include "controls/LabelButton.h"
#include "controls/MessageBox.h"
#include "model/User.h"
#include "runtime/store/SharedObjectStore.h"
#include "runtime/text/TextInput.h"
#include "screens/ServerBox.h"
#include "service/PhotoBackend.h"
#include "service/WebViewCloseBar.h"
#include "service/mastodon/MastodonBackend.h"
#include "shell/AppData.h"
#include "shell/MainWindow.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>

#include <set>

namespace halvane::test {
namespace {

// The middle part matches one path segment, so the pattern covers the statuses of any account; an
// empty result means that no account's posts were read.
constexpr const char* STATUSES_PATH = "/api/v1/accounts/[^/]+/statuses";

// The seed is a parameter so that one test can run two services that differ: the fixture's has 1,
// the second server in the switch test has 7.
photoservice::Options mastodonService(std::uint64_t seed = 1) {
    auto options = RefreshApp::smallService();
    options.dialect = photoservice::Dialect::Mastodon;
    options.seed = seed;
    return options;
}

// As sets, two lists of users compare equal whatever their order, which is all the tests need to
// tell that the same strips came back.
std::set<std::string> idsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::set<std::string> ids;
    for (const auto& user : users) ids.insert(user->id);
    return ids;
}

// The fixture only prepares the choice of server; each test calls start() itself, so it can set
// another choice between two starts of the same app folder.
class ServerBoxE2E : public testing::Test {
protected:
    ServerBoxE2E() : t(mastodonService()) { useChoice(cli::BackendChoice::choose(askArguments(), std::nullopt, "")); }

    static cli::AppSettings askArguments() {
        cli::AppSettings settings;
        settings.askServer = true;
        return settings;
    }
    // Replaces both halves together, so a later choice leaves nothing of an earlier one. It has to
    // run before start().
    void useChoice(const cli::BackendChoice& choice) {
        t.mastodon = choice.mastodon;
        t.serverChoice = choice.serverChoice;
    }

    bool untilBox() {
        return t.framesUntil([&] { return t.window().serverBox() != nullptr; });
    }
    // Types the address into the shown box and taps "Sign in".
    void choose(const std::string& typed) {
        // The box is dereferenced unchecked, so call this only after untilBox() or signOut() has
        // returned true.
        auto& box = *t.window().serverBox();
        box.textBox()->setFocus();
        box.textBox()->setText(typed);
        // A frame runs with the new text before the button's position is read, so the tap goes to
        // where the button then stands.
        t.app.nextFrame();
        const auto at = centerOnStage(*box.signInButton());
        t.app.tap(at.x, at.y);
    }
    // Signs out through the question, and waits for the box.
    bool signOut() {
        t.window().logout();
        // With exactly one box open, front() below is the sign-out question; a leftover message
        // gives false here instead of being tapped by mistake.
        if (MessageBox::openMessageBoxes().size() != 1) return false;
        t.app.nextFrame();
        const auto at = centerOnStage(*MessageBox::openMessageBoxes().front()->okButton());
        t.app.tap(at.x, at.y);
        return untilBox();
    }
    std::string session() { return PhotoBackend::instance().sessionKey(); }
    // Looks in the database directly, not through the running app, so it can also find the copy of
    // a session that is no longer signed in. The key is the users' key, a bar and the session.
    bool hasCopy(const std::string& session) {
        runtime::SharedObjectStore stored(t.database, std::string(UserData::STORE_NAME));
        return stored.contains(std::string(UserData::USERS_JSON) + "|" + session);
    }

    RefreshApp t;
};

TEST_F(ServerBoxE2E, SignsInThroughTheBoxAndTheNextStartUsesTheRememberedServer) {
    t.start();
    ASSERT_TRUE(untilBox());
    EXPECT_TRUE(t.requests("/api/.*|/oauth/.*").empty());  // nothing is asked before a server is chosen
    // Typed with a trailing slash, but remembered without it: the check below compares with the
    // bare base URL.
    choose(t.baseURL + "/");
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.messages().empty());
    EXPECT_EQ(t.window().serverBox(), nullptr);
    EXPECT_EQ(t.requests("/api/v1/instance").size(), 1u);
    EXPECT_EQ(t.requests("/oauth/authorize").size(), 1u);
    EXPECT_EQ(t.users().size(), std::size_t(t.service.seedInfo().followedCount + 1));
    EXPECT_EQ(AppData::rememberedServer(t.database), t.baseURL);
    const auto firstIDs = idsOf(t.users());
    t.stop();

    // A start with nothing on the command line: the remembered server, its stored token, no box.
    useChoice(cli::BackendChoice::choose(cli::AppSettings{}, AppData::rememberedServer(t.database), ""));
    // Stops the test here if no server was chosen, since the next line dereferences it.
    ASSERT_TRUE(t.mastodon);
    EXPECT_EQ(t.mastodon->server, t.baseURL);
    // The log still holds the first sign-in's requests, which would fail the checks below that
    // nothing is asked of OAuth or the statuses.
    t.service.clearRequestLog();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_EQ(t.window().serverBox(), nullptr);
    EXPECT_TRUE(t.messages().empty());
    EXPECT_TRUE(t.requests("/oauth/.*").empty());
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty());
    EXPECT_EQ(idsOf(t.users()), firstIDs);
}

TEST_F(ServerBoxE2E, SignOutReturnsToTheBoxAndASwitchBackFindsTheOldStrips) {
    photoservice::PhotoService other;
    const std::string otherURL = other.start(mastodonService(7));

    t.start();
    ASSERT_TRUE(untilBox());
    choose(t.baseURL);
    ASSERT_TRUE(t.untilRefreshEnded(0));
    // Kept in a variable because session() follows whoever is signed in, and this key is needed
    // after the sign-out.
    const std::string first = session();
    const auto firstIDs = idsOf(t.users());

    ASSERT_TRUE(signOut());
    EXPECT_TRUE(t.users().empty());
    EXPECT_EQ(AppData::rememberedServer(t.database), "");
    // The sign-out empties the list on screen and forgets the server, but the stored copy has to
    // stay for a later return.
    EXPECT_TRUE(hasCopy(first));
    EXPECT_EQ(t.requests("/oauth/revoke").size(), 1u);

    // Taken before the next sign-in, so that the wait is for the refresh it starts and not for the
    // one that already ended.
    int ends = t.refreshEnds;
    choose(otherURL);
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    EXPECT_TRUE(t.messages().empty());
    const std::string second = session();
    // The key begins with the server's address, which keeps equal account ids on two servers
    // apart.
    EXPECT_TRUE(second.starts_with(otherURL + "|")) << second;
    EXPECT_EQ(AppData::rememberedServer(t.database), otherURL);
    EXPECT_FALSE(t.users().empty());

    // Back to the first server: its strips are there at the sign-in, before anything is read.
    ASSERT_TRUE(signOut());
    EXPECT_TRUE(hasCopy(first));
    EXPECT_TRUE(hasCopy(second));
    // Filled at the moment of the sign-in event. The users after the refresh alone would not show
    // whether the strips were there beforehand.
    std::set<std::string> atSignIn;
    auto signedIn = PhotoBackend::instance().addEventListener(PhotoBackend::LOGGED_IN,
                                                              [&] { atSignIn = idsOf(t.users()); });
    t.service.clearRequestLog();
    ends = t.refreshEnds;
    choose(t.baseURL);
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    EXPECT_EQ(session(), first);
    EXPECT_EQ(atSignIn, firstIDs);
    EXPECT_EQ(idsOf(t.users()), firstIDs);
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty());
}

TEST_F(ServerBoxE2E, ClosingTheSignInPageReturnsToTheBox) {
    // A service that shows its sign-in form: the web view stays on it until the user closes it.
    RefreshApp manual([] {
        // The approval setting goes in with the service's options when the app is built, so this
        // test makes an app of its own and only borrows the choice from the fixture's, which it
        // never starts.
        auto options = mastodonService();
        options.autoApprove = false;
        return options;
    }());
    manual.mastodon = t.mastodon;
    manual.serverChoice = t.serverChoice;
    manual.start();
    ASSERT_TRUE(manual.framesUntil([&] { return manual.window().serverBox() != nullptr; }));
    auto& box = *manual.window().serverBox();
    box.textBox()->setText(manual.baseURL);
    box.submit();
    // The box goes away once the web view takes over, so the reference above must not be used from
    // here on; the end of the test fetches the box anew.
    ASSERT_TRUE(manual.framesUntil([&] { return manual.webViewsMade == 1 && !manual.window().serverBox(); }));
    // Waits until the form itself has been requested, so the close happens on the sign-in page and
    // not before it.
    ASSERT_TRUE(manual.framesUntil([&] { return !manual.requests("/auth/sign_in").empty(); }));
    auto& backend = PhotoBackend::instance();
    ASSERT_FALSE(backend.isLoggedIn());
    // The cast is unchecked and holds because the choice made a Mastodon back end. The handler is
    // called directly, without a tap on the stage.
    static_cast<MastodonBackend&>(backend).closeBar().onClick();
    ASSERT_TRUE(manual.framesUntil([&] { return manual.window().serverBox() != nullptr; }));
    EXPECT_TRUE(manual.messages().empty());
    // The new box offers the address typed before, so the user need not enter it again.
    EXPECT_EQ(manual.window().serverBox()->textBox()->text(), manual.baseURL);
}

}  // namespace
}  // namespace halvane::test
