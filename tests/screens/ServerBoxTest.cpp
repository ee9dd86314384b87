/*
 * Drives the box for choosing a server through typed text, keys and taps, and checks its message,
 * its focus and the origin it hands back. A small HTTP host on the loopback address plays the
 * server: a test sets its mode, submits the address and runs frames until the box is no longer
 * connecting. The host's handler works on another thread than the test, so the mode and the
 * release flag sit behind a mutex and the request count is atomic. Chosen origins gather in a
 * vector that must stay empty when an address is turned down.
 */
#include "screens/ServerBox.h"

#include "controls/LabelButton.h"
#include "graphics/TextMeasurer.h"
#include "lists/ListsFixture.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/events/TextInputEvent.h"
#include "runtime/text/TextInput.h"
#include "support/LoopbackServer.h"
#include "support/TreeQueries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace halvane::test {
namespace {

// An address that answers /api/v1/instance as the test says: "server" as Mastodon does, "html" with
// a web page, "missing" with a 404, "login" with a redirect to a sign-in page, "down" with a
// proxy's 502 page, "held" not until released.
class InstanceHost {
public:
    InstanceHost() {
        server.server.Get("/api/v1/instance", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            const std::string mode = this->mode();
            if (mode == "server") {
                response.set_content(R"({"uri":"example.social","title":"Example","version":"4.3.2"})", "application/json");
            } else if (mode == "html") {
                response.set_content("<!doctype html><html><body>Welcome to my blog</body></html>", "text/html");
            } else if (mode == "missing") {
                response.status = 404;
                response.set_content(R"({"error":"Not found"})", "application/json");
            } else if (mode == "login") {
                response.status = 302;
                response.set_header("Location", "/login");
            } else if (mode == "down") {
                response.status = 502;
                response.set_content("<html><body>Bad Gateway</body></html>", "text/html");
            } else if (mode == "held") {
                std::unique_lock lock(mutex_);
                // The wait lets go of the mutex, so release() can take it and set the flag. With
                // the predicate, a release that came before the wait is not missed, and after ten
                // seconds the answer goes out anyway, so a forgotten release cannot hang the run.
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
                response.set_content(R"({"uri":"example.social","version":"4.3.2"})", "application/json");
            }
        });
        server.start();
    }
    // Runs before the members are destroyed, so a handler still held can finish at once instead of
    // keeping the server's shutdown waiting for the rest of its ten seconds.
    ~InstanceHost() { release(); }

    void setMode(std::string mode) {
        std::lock_guard lock(mutex_);
        mode_ = std::move(mode);
    }
    std::string mode() {
        std::lock_guard lock(mutex_);
        return mode_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        // Not set back to false anywhere: once released, this host answers further held requests
        // without a pause.
        release_ = true;
        released_.notify_all();
    }
    // The address as entered, with a closing slash that origin() lacks; shown() drops the scheme
    // as well. Comparing against these proves that the box normalises what was typed.
    std::string typed() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/"; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
    std::string shown() const { return "127.0.0.1:" + std::to_string(server.port()); }

    std::atomic<int> requests = 0;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::string mode_ = "server";
    bool release_ = false;

public:
    // Last: stopped first, while what its handler uses is still there.
    LoopbackServer server;
};

class ServerBoxTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        TextMeasurer::initInstance();
        TextMeasurer::initTextBoxLineHeight();
        makeBox();
    }
    void TearDown() override {
        // The held handler is freed first, and the box goes before the base class takes down what
        // it was built on; left to the destructor, the box would outlive that.
        host.release();
        box.reset();
        ListsTest::TearDown();
    }
    // Also replaces a box that is already there, so a test can change the deadline midway; the
    // chosen origins are kept across the change.
    void makeBox(std::chrono::milliseconds deadline = mastodon::InstanceProbe::DEADLINE) {
        if (box) box->removeFromParent(true);
        box = stage->addChild(std::make_shared<ServerBox>(http, deadline));
        box->setExplicitSize(540, 960);
        box->validate();
        box->open("", [this](const std::string& origin) { chosen.push_back(origin); });
        frames(1);
    }

    runtime::TextInput& textBox() { return *box->textBox(); }
    bool buttonEnabled() { return box->signInButton()->enabled(); }
    void type(const std::string& text) {
        runtime::TextInputEvent event(runtime::TextInputEvent::TEXT_INPUT, text);
        stage->broadcastEvent(event);
    }
    void key(int code) { stage->dispatchKeyEvent(runtime::KeyboardEvent::KEY_DOWN, code); }
    void replaceText(const std::string& text) {
        textBox().setFocus();
        // Clearing comes before typing because typed text is added to what the box holds. Focus
        // comes first, since the broadcast text event names no target.
        textBox().setText("");
        type(text);
    }
    void tapSignIn() {
        frames(1);
        const auto at = centerOnStage(*box->signInButton());
        tap(*stage, at.x, at.y);
    }
    bool untilAnswered() {
        return framesUntil([&] { return !box->isConnecting(); }, 15);
    }

    InstanceHost host;
    std::shared_ptr<ServerBox> box;
    std::vector<std::string> chosen;
};

TEST_F(ServerBoxTest, TypingTurnsTheButtonOnAndABadAddressSaysWhyWithoutAsking) {
    EXPECT_TRUE(textBox().hasFocus());
    EXPECT_FALSE(buttonEnabled());
    type("p");
    EXPECT_TRUE(buttonEnabled());
    key(runtime::KeyboardEvent::BACKSPACE);
    EXPECT_FALSE(buttonEnabled());

    struct Case {
        const char* typed;
        const char* message;
    };
    // Plain http is refused for a named host, while the other tests connect over it to the
    // loopback host. Three spaces get the message for a missing address.
    const Case cases[] = {
        {"name@pixelfed.social",
         "Enter the server's address alone, without a user name (pixelfed.social, not name@pixelfed.social)."},
        {"pixelfed.social/about", "Enter only the server's address, without a path after it."},
        {"ftp://pixelfed.social", "Use an https:// address for your server."},
        {"http://pixelfed.social", "Use https:// for your server: plain http:// is only for a server on this computer."},
        {"   ", "Enter your server's address, for example pixelfed.social."},
    };
    for (const auto& c : cases) {
        replaceText(c.typed);
        key(runtime::KeyboardEvent::RETURN);
        EXPECT_EQ(box->message(), c.message) << c.typed;
        EXPECT_FALSE(box->isConnecting()) << c.typed;
        // Kept, with the focus back on it, to be put right.
        EXPECT_EQ(textBox().text(), c.typed);
        EXPECT_TRUE(textBox().hasFocus()) << c.typed;
    }
    EXPECT_EQ(host.requests, 0);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ServerBoxTest, AServerIsChosenByItsOriginAfterConnecting) {
    host.setMode("held");
    replaceText(host.typed());
    tapSignIn();
    ASSERT_TRUE(box->isConnecting());
    EXPECT_EQ(box->message(), "Connecting...");
    EXPECT_FALSE(buttonEnabled());
    EXPECT_FALSE(textBox().isEnabled());
    // Return meanwhile asks nothing more.
    key(runtime::KeyboardEvent::RETURN);
    // Calls submit() past the key handling and the disabled button; the request count of 1 below
    // then shows that the box itself ignores a submit while connecting.
    box->submit();
    host.release();
    ASSERT_TRUE(untilAnswered());
    EXPECT_EQ(chosen, std::vector<std::string>{host.origin()});
    EXPECT_EQ(host.requests, 1);
    EXPECT_EQ(box->message(), "");
}

TEST_F(ServerBoxTest, AnAddressThatIsNoServerSaysSoAndTheBoxTakesItAgain) {
    // A web page with status 200, a 404 and a redirect are answers from something, so the message
    // says that it is no server. A 502 counts as unreachable instead, as the next test shows.
    for (const char* mode : {"html", "missing", "login"}) {
        host.setMode(mode);
        replaceText(host.typed());
        tapSignIn();
        ASSERT_TRUE(untilAnswered()) << mode;
        EXPECT_EQ(box->message(), host.shown() + " is not a Pixelfed or Mastodon server.") << mode;
        EXPECT_TRUE(textBox().isEnabled()) << mode;
        EXPECT_TRUE(textBox().hasFocus()) << mode;
        EXPECT_TRUE(buttonEnabled()) << mode;
    }
    EXPECT_TRUE(chosen.empty());
    // Put right at the server, the same box chooses it.
    host.setMode("server");
    tapSignIn();
    ASSERT_TRUE(untilAnswered());
    EXPECT_EQ(chosen, std::vector<std::string>{host.origin()});
}

TEST_F(ServerBoxTest, NoNetworkADownServerAndNoAnswerSayTheServerCannotBeReached) {
    // Nothing listens on a port just let go.
    int closedPort = 0;
    {
        LoopbackServer gone;
        gone.start();
        closedPort = gone.port();
    }
    replaceText("http://127.0.0.1:" + std::to_string(closedPort));
    key(runtime::KeyboardEvent::RETURN);
    ASSERT_TRUE(untilAnswered());
    EXPECT_EQ(box->message(),
              "Cannot reach 127.0.0.1:" + std::to_string(closedPort) + ". Check the address and your connection.");

    // A proxy in front of a server that is down.
    host.setMode("down");
    replaceText(host.typed());
    key(runtime::KeyboardEvent::RETURN);
    ASSERT_TRUE(untilAnswered());
    EXPECT_EQ(box->message(), "Cannot reach " + host.shown() + ". Check the address and your connection.");

    // A server that never answers is given up at the deadline.
    makeBox(std::chrono::milliseconds(300));
    // The box's 300 ms are far below the ten seconds for which the host would hold its answer, so
    // the deadline is what ends the request.
    host.setMode("held");
    replaceText(host.typed());
    key(runtime::KeyboardEvent::RETURN);
    ASSERT_TRUE(box->isConnecting());
    ASSERT_TRUE(untilAnswered());
    EXPECT_EQ(box->message(), "Cannot reach " + host.shown() + ". Check the address and your connection.");
    EXPECT_TRUE(buttonEnabled());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ServerBoxTest, AnswersAfterTheBoxIsGoneReachNoOne) {
    host.setMode("held");
    replaceText(host.typed());
    tapSignIn();
    ASSERT_TRUE(box->isConnecting());
    box->removeFromParent(true);
    box.reset();
    // The answer is let out after the box is gone, and the frames and drained tasks give a stray
    // callback its chance to run before the chosen origins are read.
    host.release();
    frames(30);
    tasks.drain();
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace halvane::test
