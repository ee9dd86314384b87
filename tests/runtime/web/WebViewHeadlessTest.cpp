/*
 * Drives HeadlessWebView against a loopback server and checks redirects, cookies, form submission
 * and errors, then tests HtmlForm's parser directly. The server answers on its own thread, while
 * the view reports through listeners as the task queue is run; the fixture stores those reports in
 * lists and counters. A load ends in COMPLETE, in ERROR or, when a listener refuses the location,
 * in neither, so tests choose their wait accordingly.
 */
#include "runtime/web/HeadlessWebView.h"

#include "runtime/core/TaskQueue.h"
#include "support/LoopbackServer.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace halvane::runtime;
using halvane::test::LoopbackServer;
using halvane::test::runFor;
using halvane::test::runUntil;

namespace {

// Packs the awkward cases into one page: a form inside a comment that must not count, an entity in
// a value, unquoted attributes, an unchecked box, two submit buttons and options without end tags.
constexpr const char* LOGIN_PAGE = R"html(<html><body>
<!-- <form action="/ignored"> -->
<form method="POST" action="/accounts/login/?next=%2Fconsent">
  <input type="hidden" name="csrf" value="a&amp;b">
  <input type=text name=username>
  <input type="password" name="password" value="">
  <input type="checkbox" name="remember" checked>
  <input type="checkbox" name="spam">
  <input type="submit" name="allow" value="Yes">
  <button type="submit" name="deny" value="No">No</button>
</form>
<form action="search"><select name="kind"><option value="a">A<option value="b" selected>B</select>
<textarea name="note">x &lt; y</textarea></form>
</body></html>)html";

class HeadlessWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server;
        s.Get("/start", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hop/one"); });
        // A relative target, resolved against /hop/one: the view must arrive at /hop/two?x=1.
        s.Get("/hop/one", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("two?x=1"); });
        s.Get("/hop/two", [](const httplib::Request&, httplib::Response& res) { res.set_content("landed", "text/html"); });
        s.Get("/authorize", [this](const httplib::Request&, httplib::Response& res) {
            // Browsers keep the fragment to themselves and never send it, so the token can be read
            // only from the announced location.
            res.set_redirect(server.url("/callback#access_token=123.abc"));
        });
        s.Get("/callback", [this](const httplib::Request&, httplib::Response& res) {
            ++callbackHits;
            res.set_content("app page", "text/html");
        });
        s.Get("/session/start", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=42; Path=/; HttpOnly");
            res.set_redirect("/session/check");
        });
        s.Get("/session/check", [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the cookies received, so a test can read from the page what the view sent.
            res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/session/end", [](const httplib::Request&, httplib::Response& res) {
            // A Max-Age of 0 tells the client to drop the cookie at once.
            res.set_header("Set-Cookie", "session=; Path=/; Max-Age=0");
            res.set_content("signed out", "text/plain");
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/accounts/login/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(LOGIN_PAGE, "text/html");
        });
        s.Post("/accounts/login/", [this](const httplib::Request& req, httplib::Response& res) {
            postedBody = req.body;
            postedNext = req.get_param_value("next");
            // Status 303 makes the client follow with GET, which is the only method /consent
            // answers.
            res.set_redirect(req.get_param_value("next"), 303);
        });
        s.Get("/consent", [](const httplib::Request&, httplib::Response& res) { res.set_content("consent", "text/html"); });
        server.start();
    }

    // Views given the same jar share cookies; without one, each view has a session of its own. The
    // listeners write to the fixture's lists, so reports of several views end up together.
    std::shared_ptr<HeadlessWebView> makeView(std::shared_ptr<HttpCookieJar> jar = nullptr) {
        auto view = std::make_shared<HeadlessWebView>(client, std::move(jar));
        subscriptions += view->addEventListener<LocationChangeEvent>(WebView::LOCATION_CHANGING, [this](LocationChangeEvent& e) {
            changing.push_back(e.location);
            // Refusing the location here stops the view before it requests the callback page.
            if (e.location.starts_with(server.url("/callback"))) e.preventDefault();
        });
        subscriptions += view->addEventListener<LocationChangeEvent>(WebView::LOCATION_CHANGE, [this](LocationChangeEvent& e) {
            changed.push_back(e.location);
        });
        subscriptions += view->addEventListener(WebView::COMPLETE, [this] { ++completes; });
        subscriptions += view->addEventListener<ErrorEvent>(WebView::ERROR, [this](ErrorEvent& e) { errors.push_back(e.text); });
        return view;
    }

    // Waits for one more completion or error than before the load. A refused location gives
    // neither and would run into the timeout, so tests of refusal must wait on something else.
    void loadAndWait(HeadlessWebView& view, const std::string& path) {
        int before = completes + static_cast<int>(errors.size());
        view.load(server.url(path));
        ASSERT_TRUE(runUntil(tasks, [&] { return completes + static_cast<int>(errors.size()) > before; }));
    }

    LoopbackServer server;
    TaskQueue tasks;
    // Built from tasks, which must therefore be declared before it.
    HttpClient client{tasks};
    SubscriptionBag subscriptions;
    std::vector<std::string> changing, changed, errors;
    int completes = 0;
    // Raised on the server's thread and read on the test's, hence atomic.
    std::atomic<int> callbackHits{0};
    // Written by the POST handler before it answers; the test reads them after the page that
    // follows has completed.
    std::string postedBody, postedNext;
};

TEST_F(HeadlessWebViewTest, FollowsRedirectsAnnouncingEachLocation) {
    auto view = makeView();
    loadAndWait(*view, "/start");
    // Redirect targets are announced one by one, the address given to load() is not, and only the
    // final page counts as a change.
    EXPECT_EQ(changing, (std::vector<std::string>{server.url("/hop/one"), server.url("/hop/two?x=1")}));
    EXPECT_EQ(changed, (std::vector<std::string>{server.url("/hop/two?x=1")}));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(view->location(), server.url("/hop/two?x=1"));
    EXPECT_EQ(view->content(), "landed");

    changing.clear();
    loadAndWait(*view, "/loop");
    EXPECT_EQ(errors.size(), 1u);
    // Every allowed hop is announced before the view gives up with a single error.
    EXPECT_EQ(changing.size(), static_cast<std::size_t>(HeadlessWebView::MAX_REDIRECTS));
}

TEST_F(HeadlessWebViewTest, RefusedLocationIsNeverRequested) {
    auto view = makeView();
    view->load(server.url("/authorize"));
    ASSERT_TRUE(runUntil(tasks, [&] { return !changing.empty(); }));
    // Runs on until the client is idle, so a request sent in spite of the refusal would show in
    // callbackHits.
    EXPECT_TRUE(halvane::test::runUntilIdle(tasks, client));
    EXPECT_EQ(changing, (std::vector<std::string>{server.url("/callback#access_token=123.abc")}));
    EXPECT_EQ(callbackHits, 0);
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(HeadlessWebViewTest, CookiesLastForTheSessionAcrossViews) {
    auto jar = std::make_shared<HttpCookieJar>();
    auto first = makeView(jar);
    loadAndWait(*first, "/session/start");
    // The cookie arrives with the redirect and must already go out with the request that follows
    // it.
    EXPECT_EQ(first->content(), "cookie=session=42");
    // The jar outlives the view, so the cookie must still be there for the second one.
    first->dispose();

    auto second = makeView(jar);
    loadAndWait(*second, "/session/check");
    EXPECT_EQ(second->content(), "cookie=session=42");
    loadAndWait(*second, "/session/end");
    loadAndWait(*second, "/session/check");
    EXPECT_EQ(second->content(), "cookie=");

    auto stranger = makeView();  // another session
    loadAndWait(*stranger, "/session/start");
    auto strangerCheck = makeView();
    loadAndWait(*strangerCheck, "/session/check");
    EXPECT_EQ(strangerCheck->content(), "cookie=");
}

TEST_F(HeadlessWebViewTest, SubmitsTheCurrentPagesForm) {
    auto view = makeView();
    loadAndWait(*view, "/accounts/login/");
    ASSERT_EQ(view->forms().size(), 2u);
    // The page has forms 0 and 1; an index past the end is refused with false.
    EXPECT_FALSE(view->submitForm(2));

    changing.clear();
    ASSERT_TRUE(view->submitForm(0, {{"username", "demo"}, {"password", "p&ss word"}}, "allow"));
    // The login page was the first completion, the consent page is the second.
    ASSERT_TRUE(runUntil(tasks, [&] { return completes == 2; }));
    // The entity a&amp;b is decoded to a&b and then encoded as a%26b. Given values replace the
    // page's in place, the checked box without a value sends "on", the unchecked one is left out,
    // and only the pressed button is added.
    EXPECT_EQ(postedBody, "csrf=a%26b&username=demo&password=p%26ss%20word&remember=on&allow=Yes");
    EXPECT_EQ(postedNext, "/consent");
    // Unlike load(), a submission announces its own address before the redirect.
    EXPECT_EQ(changing, (std::vector<std::string>{server.url("/accounts/login/?next=%2Fconsent"), server.url("/consent")}));
    EXPECT_EQ(view->content(), "consent");
}

TEST_F(HeadlessWebViewTest, ConnectionFailureIsAnError) {
    auto view = makeView();
    server.stop();
    loadAndWait(*view, "/start");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(completes, 0);
}

TEST(HtmlForm, ParsesControlsAndBuildsTheSubmission) {
    auto forms = HtmlForm::parse(LOGIN_PAGE);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].method, "POST");
    EXPECT_EQ(forms[0].fields, (HttpFields{{"csrf", "a&b"}, {"username", ""}, {"password", ""}, {"remember", "on"}}));
    EXPECT_EQ(forms[0].buttons, (HttpFields{{"allow", "Yes"}, {"deny", "No"}}));
    // The selected option wins over the first one, and entities in the textarea are decoded.
    EXPECT_EQ(forms[1].fields, (HttpFields{{"kind", "b"}, {"note", "x < y"}}));

    auto get = forms[1].submission("http://h/dir/page?old=1#top", {{"q", "a b"}});
    EXPECT_EQ(get.method, "GET");
    // The page's old query and fragment are dropped, "search" is resolved within /dir/, and q,
    // which the form does not contain, is appended.
    EXPECT_EQ(get.url, "http://h/dir/search?kind=b&note=x%20%3C%20y&q=a%20b");
    auto post = forms[0].submission("http://h/accounts/login/", {}, "deny");
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.url, "http://h/accounts/login/?next=%2Fconsent");
    // The pressed button comes last, after the fields.
    EXPECT_EQ(post.form.back(), (std::pair<std::string, std::string>{"deny", "No"}));
}

TEST(HtmlForm, OptionLabelsEndAtTheNextTag) {
    const auto forms = HtmlForm::parse("<form><select name=a><option>one<option selected> two \n words </select>"
                                       "<select name=b><option>&amp;first</option><option>second</option></select>"
                                       "<TEXTAREA name=t>x </TEXTAREAx> y</TextArea></form>");
    ASSERT_EQ(forms.size(), 1u);
    // An option without a value sends its label with white space collapsed; with none selected,
    // the first option counts. Tag names match in either case, but </TEXTAREAx> is another name
    // and stays in the text.
    EXPECT_EQ(forms[0].fields, (HttpFields{{"a", "two words"}, {"b", "&first"}, {"t", "x </TEXTAREAx> y"}}));
}

// Pages that once took seconds: every option, '&' or unclosed textarea searched the rest of the page.
// Read linearly, each of these 2 MB pages takes milliseconds; the bound only catches a hang.
TEST(HtmlForm, HostilePagesParseInLinearTime) {
    std::string options = "<form><select name=s>";
    while (options.size() < (2u << 20)) options += "<option>x";
    const std::vector<std::pair<const char*, std::string>> pages = {
        {"options without end tags", options},
        {"ampersands without semicolons", "<form><textarea name=t>" + std::string(2u << 20, '&')},
        {"many textareas", [] {
             // The end tags differ in case from the start tags, so a search for the exact spelling
             // would find none.
             std::string page = "<form>";
             while (page.size() < (2u << 20)) page += "<textarea name=t>a</TEXTAREA>";
             return page;
         }()},
    };
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        // Parsing runs on another thread so that the wait can have a time limit.
        auto parsed = std::async(std::launch::async, [&page = page] { return HtmlForm::parse(page); });
        ASSERT_EQ(parsed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // None of these pages closes its form; it must still be returned when the page ends.
        EXPECT_EQ(parsed.get().size(), 1u);
    }
}

}  // namespace
