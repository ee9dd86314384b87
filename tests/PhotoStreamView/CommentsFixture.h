/*
 * Gives the tests a signed-in service client, a recording host and window, and builders for photos
 * and comments. SetUp fills the singletons and logs in with a stored token, then empties the
 * request log, so each test starts from a known state. The view under test calls the host screen
 * and the navigator, which note down the calls that tests assert on. TearDown takes the stage
 * apart before it waits for open requests and resets the singletons.
 */
#pragma once

// The photo overlay and the comments screen on a 540 × 960 headless stage, signed in to the
// stand-in service that also hosts the images, with a stand-in for the owning screen and a window
// that records what it is asked to open.

#include "PhotoStreamView/PhotoStreamScreen.h"
#include "lists/WindowNavigator.h"
#include "lists/ListsFixture.h"
#include "model/Comment.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/net/HttpEvents.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/web/HeadlessWebView.h"
#include "service/v1/Instagram.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvane::test {

// The overrides count calls or keep the photo but start no slide, so a test can see that the view
// asked to leave while the view itself stays in place.
class CommentsHostScreen : public PhotoStreamScreen {
public:
    int availableSpaceAroundNegative() const override { return availableSpace; }
    void showCommentsView(const std::shared_ptr<Photo>& photo) override { commentsShown.push_back(photo); }
    void hideCommentsView() override { ++commentsHidden; }
    void scrollToUser() override { ++scrolledToUser; }

    int availableSpace = 220;
    std::vector<std::shared_ptr<Photo>> commentsShown;
    int commentsHidden = 0;
    int scrolledToUser = 0;
};

class CommentsNavigator : public WindowNavigator {
public:
    // Registered for as long as the fixture lives, so code that asks for the current navigator
    // reaches this one. The destructor clears the registration, so no pointer to a destroyed
    // navigator stays behind.
    CommentsNavigator() { setInstance(this); }
    ~CommentsNavigator() override { setInstance(nullptr); }

    void showUserView(const std::shared_ptr<PhotoStream>& user, const std::shared_ptr<Photo>& photo) override {
        usersShown.push_back({user, photo});
    }
    void hidePhotoView(bool) override {}
    void showSearchView() override {}
    void hideSearchView() override {}
    void showUsersAndTagsView(const std::shared_ptr<Control>& control, const std::vector<std::string>& userNames,
                              const std::vector<std::string>& tags) override {
        mentions.push_back({control, userNames, tags});
    }
    void hideUsersAndTagsView(bool) override {}
    bool inTransition() const override { return false; }
    const std::vector<std::shared_ptr<User>>& followedUsers() const override { return followed_; }

    struct UserShown {
        std::shared_ptr<PhotoStream> user;
        std::shared_ptr<Photo> photo;
    };
    struct Mentions {
        std::shared_ptr<Control> control;
        std::vector<std::string> userNames;
        std::vector<std::string> tags;
    };
    std::vector<UserShown> usersShown;
    std::vector<Mentions> mentions;

private:
    std::vector<std::shared_ptr<User>> followed_;
};

class CommentsTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        UsersAndTagsCache::initInstance();
        PhotoStreamScreen::likesCount = 0;
        // The token goes into the store before the client is set up, because login() below has to
        // succeed from it: nothing here fills in a login page.
        store = std::make_unique<runtime::EncryptedLocalStore>(runtime::LocalDatabase::open(dir / "store.db"));
        store->setItem(Instagram::ACCESS_TOKEN_KEY, host.service.issueToken());
        Instagram::initInstance({InstagramSettings::forBaseURL(host.service.baseUrl()), http, *store, tasks,
                                 [this] { return std::make_shared<runtime::HeadlessWebView>(http, cookies); }, nullptr,
                                 [] { return runtime::Point{540, 960}; }});
        Instagram::instance().login();
        ASSERT_TRUE(runUntil(tasks, [] { return Instagram::instance().isLoggedIn(); }));
        host.service.clearRequestLog();
    }
    void TearDown() override {
        // Views go first, while the client and the cache they use still exist; only then are open
        // requests awaited and both singletons reset.
        stage->removeChildren(0, -1, true);
        settleRequests();
        Instagram::resetInstance();
        UsersAndTagsCache::resetInstance();
        ListsTest::TearDown();
    }

    // Lets every request to the service finish, so none answers into the next test.
    void settleRequests() {
        // The log is read afresh on each turn, so a request started by an earlier answer is
        // awaited as well. With an empty log the condition holds at once.
        runUntil(tasks, [&] {
            for (const auto& record : host.service.requestLog()) {
                if (!record.finished) return false;
            }
            return true;
        });
        tasks.drain();
    }

    // Requests of that method whose path is exactly `path`.
    int requestCount(const std::string& method, const std::string& path) const {
        int count = 0;
        // Each record adds 0 or 1. The path must match to the last slash: "/media/recent" does not
        // count for "/media/recent/".
        for (const auto& record : host.service.requestLog()) count += record.method == method && record.path == path;
        return count;
    }

    // A post of the demo user at the service, its likes and comments not loaded yet.
    std::shared_ptr<Photo> postedPhoto(const std::string& caption = "Sunset with @bob #sea") {
        auto made = std::make_shared<Photo>();
        // Posting first yields an id the service knows, so later requests for this photo can be
        // answered.
        made->id = host.service.postMedia(host.service.demoUserId(), caption);
        made->userID = host.service.demoUserId();
        made->userUserName = host.service.demoUserName();
        made->userProfilePictureURL = host.image(150, 150, 7, 0x884422);
        made->caption = caption;
        made->usersAndTags.load(caption);
        // Milliseconds, three hours back: 3 × 3600 × 1000 = 10,800,000 taken from the service's
        // own clock.
        made->createdTime = double(host.service.nowSeconds()) * 1000 - 3 * 3600 * 1000.0;
        return made;
    }

    // Made locally; nothing is posted to the service. A sender ID left out becomes "id-" plus the
    // name, so "bob" gives "id-bob"; pass a real ID when the test loads that writer's photos.
    std::shared_ptr<Comment> comment(const std::string& text, const std::string& sender = "bob",
                                     std::string senderID = "") {
        auto made = std::make_shared<Comment>();
        made->id = "c-" + text.substr(0, 8);
        made->text = text;
        made->senderUserName = sender;
        made->senderID = senderID.empty() ? "id-" + sender : senderID;
        made->senderProfilePictureURL = host.image(150, 150, int(sender.size()), 0x226644);
        made->createdTime = 1.4e12;
        made->usersAndTags.load(text);
        return made;
    }

    // The centre of an object on the stage.
    static runtime::Point centreOf(const runtime::DisplayObject& object) {
        const runtime::Rectangle bounds = object.getBounds(nullptr);
        return {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
    }
    void tapOn(const runtime::DisplayObject& object) {
        const runtime::Point at = centreOf(object);
        tap(*stage, at.x, at.y);
    }

    // Declared before the store and so destroyed after it: the folder must outlast the database
    // opened inside it.
    TempDir dir;
    std::unique_ptr<runtime::EncryptedLocalStore> store;
    std::shared_ptr<runtime::HttpCookieJar> cookies = std::make_shared<runtime::HttpCookieJar>();
    CommentsHostScreen screen;
    CommentsNavigator navigator;
};

}  // namespace halvane::test
