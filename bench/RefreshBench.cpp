// A refresh of 40 accounts never loaded, against the stand-in service with 50 ms of network latency
// on every request, next to the network's critical path: the follow pages one after the other, the
// accounts' photos ten at a time, then the feed pages. "ratio" is the refresh's time over that path,
// from its start to its end; in the real loop "ratioShown" runs to the frame that shows the end.
//
// Frames run at 60 a second on the wall clock, as in the app. With "answersAtOnce" each answer is
// handled as soon as it arrives (the cycle's own cost); without, answers wait for the next frame.
// BM_RefreshInTheRealLoop runs the same refresh on Application::run with the system's clock: the
// app's own loop, which handles answers as they arrive and sleeps while nothing moves.
// BM_MastodonRefreshInTheRealLoop runs it against the stand-in's Mastodon dialect through the
// Mastodon-compatible back end; "otherRequests" counts the requests the path leaves out (none).
#include "support/RefreshApp.h"

#include "service/mastodon/MastodonSettings.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using halvane::RefreshCycle;
using halvane::test::RefreshApp;

constexpr int LATENCY_MS = 50;
constexpr int USERS = 40;

using Clock = std::chrono::steady_clock;
using halvane::photoservice::RequestRecord;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The same path with the service's own time per request as the log measured it: the follow and feed
// pages one after the other, the photo loads on ten slots in the order they were asked for, each
// taking the next free slot. What the refresh takes beyond this is the app's own.
double observedPathMs(const std::vector<RequestRecord>& follows, const std::vector<RequestRecord>& loads,
                      const std::vector<RequestRecord>& feed) {
    double total = 0;
    for (const auto& page : follows) total += milliseconds(page.end - page.start);
    std::vector<double> slots(RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE, 0.0);
    for (const auto& load : loads) {
        auto slot = std::min_element(slots.begin(), slots.end());
        *slot += milliseconds(load.end - load.start);
    }
    total += *std::max_element(slots.begin(), slots.end());
    for (const auto& page : feed) total += milliseconds(page.end - page.start);
    return total;
}

// The app's loop at 60 frames a second until `done` holds; false after the time-out.
bool runUntil(RefreshApp& app, bool answersAtOnce, const std::function<bool()>& done) {
    const auto frameTime = std::chrono::microseconds(1000000 / 60);
    const auto end = Clock::now() + std::chrono::seconds(60);
    auto nextFrame = Clock::now();
    auto& tasks = app.app.app().tasks();
    while (!done()) {
        if (Clock::now() > end) return false;
        if (Clock::now() >= nextFrame) {
            app.app.nextFrame();
            nextFrame += frameTime;
            continue;
        }
        if (answersAtOnce && !tasks.empty()) {
            tasks.drain();
            continue;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - Clock::now()).count();
        // An answer posted meanwhile wakes the wait (the application posts an SDL event per task).
        if (answersAtOnce) {
            // The wake-ups of tasks already drained would end the wait at once.
            SDL_FlushEvents(SDL_USEREVENT, SDL_LASTEVENT);
            if (tasks.empty()) SDL_WaitEventTimeout(nullptr, int(std::max<long long>(1, wait)));
        } else {
            SDL_Delay(Uint32(std::max<long long>(0, wait)));
        }
    }
    return true;
}

void BM_RefreshOfNewUsers(benchmark::State& state) {
    const bool answersAtOnce = state.range(0) != 0;
    auto options = RefreshApp::smallService();
    options.seedSize.followedAccounts = USERS - 1;  // and the user's own account
    options.seedSize.otherAccounts = 10;
    options.seedSize.posts = 800;
    options.latencyMs = LATENCY_MS;
    RefreshApp app(options);
    app.start();
    if (!app.untilRefreshEnded(0, std::chrono::seconds(60))) {
        state.SkipWithError("the first refresh did not end");
        return;
    }

    double ratioSum = 0;
    double observedRatioSum = 0;
    for (auto _ : state) {
        // Every account counts as new again; forgetting them is no part of the refresh.
        app.window().refreshCycle()->resetUsers();
        app.app.nextFrame();
        app.service.clearRequestLog();
        const int ends = app.refreshEnds;
        const auto start = std::chrono::steady_clock::now();
        app.window().refreshCycle()->refresh();
        if (!runUntil(app, answersAtOnce, [&] { return app.refreshEnds > ends && !app.window().isLoading; })) {
            state.SkipWithError("a refresh did not end");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);

        const auto users = app.users().size();
        const auto follows = app.requests(halvane::test::FOLLOWS_PATH);
        const auto loads = app.requests(halvane::test::ANY_MEDIA_PATH);
        const auto feed = app.requests(halvane::test::FEED_PATH);
        const auto followPages = follows.size();
        const auto feedPages = feed.size();
        observedRatioSum += seconds * 1000 / observedPathMs(follows, loads, feed);
        const double rounds = std::ceil(double(users) / RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE);
        const double criticalPath = double(followPages + rounds + feedPages) * LATENCY_MS / 1000.0;
        ratioSum += seconds / criticalPath;
        state.counters["users"] = double(users);
        state.counters["followPages"] = double(followPages);
        state.counters["feedPages"] = double(feedPages);
        state.counters["criticalPath_ms"] = criticalPath * 1000;
    }
    state.counters["ratio"] = ratioSum / double(state.iterations());
    state.counters["ratioToObservedPath"] = observedRatioSum / double(state.iterations());
}

// The request paths of one back end's refresh.
struct RefreshPaths {
    const char* follows;
    const char* loads;
    const char* feed;
};

void refreshInTheRealLoop(benchmark::State& state, bool mastodon) {
    auto options = RefreshApp::smallService();
    options.seedSize.followedAccounts = USERS - 1;
    options.seedSize.otherAccounts = 10;
    options.seedSize.posts = 800;
    options.latencyMs = LATENCY_MS;
    if (mastodon) options.dialect = halvane::photoservice::Dialect::Mastodon;
    const RefreshPaths paths =
        mastodon ? RefreshPaths{"/api/v1/accounts/[^/]+/following", "/api/v1/accounts/[^/]+/statuses",
                                "/api/v1/timelines/home"}
                 : RefreshPaths{halvane::test::FOLLOWS_PATH, halvane::test::ANY_MEDIA_PATH, halvane::test::FEED_PATH};
    RefreshApp app(options, 320, 480, std::make_shared<halvane::runtime::SystemClock>());
    if (mastodon) app.mastodon = halvane::MastodonSettings::forServer(app.baseURL);
    auto& loop = app.app.app();
    app.start();
    auto runUntilDone = [&](const std::function<bool()>& done) {
        auto hook = loop.addFrameHook([&](double) {
            if (done()) loop.quit();
        });
        loop.run({.seconds = 60});
        return done();
    };
    if (!runUntilDone([&] { return app.refreshEnds > 0 && !app.window().isLoading; })) {
        state.SkipWithError("the first refresh did not end");
        return;
    }
    double ratioSum = 0, observedRatioSum = 0, shownRatioSum = 0;
    Clock::time_point ended;
    auto endListener = app.window().addEventListener(halvane::MainWindow::REFRESH_END, [&] { ended = Clock::now(); });
    for (auto _ : state) {
        app.window().refreshCycle()->resetUsers();
        loop.runFrame();
        app.service.clearRequestLog();
        const int ends = app.refreshEnds;
        const auto start = Clock::now();
        app.window().refreshCycle()->refresh();
        if (!runUntilDone([&] { return app.refreshEnds > ends && !app.window().isLoading; })) {
            state.SkipWithError("a refresh did not end");
            return;
        }
        // The refresh ends with the list of its users built; a user sees it with the next frame, at
        // up to 1/60 s later while the refresh button still spins.
        const double seconds = std::chrono::duration<double>(ended - start).count();
        const double shownSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        const auto users = app.users().size();
        const auto follows = app.requests(paths.follows);
        const auto loads = app.requests(paths.loads);
        const auto feed = app.requests(paths.feed);
        const double rounds = std::ceil(double(users) / RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE);
        const double criticalPath = double(follows.size() + rounds + feed.size()) * LATENCY_MS / 1000.0;
        ratioSum += seconds / criticalPath;
        shownRatioSum += shownSeconds / criticalPath;
        observedRatioSum += seconds * 1000 / observedPathMs(follows, loads, feed);
        state.counters["users"] = double(users);
        state.counters["followPages"] = double(follows.size());
        state.counters["feedPages"] = double(feed.size());
        state.counters["criticalPath_ms"] = criticalPath * 1000;
        if (mastodon) {
            // Requests on no path above would add round trips the path does not count.
            const auto api = app.requests("/(api|oauth)/.*");
            state.counters["otherRequests"] = double(api.size() - follows.size() - loads.size() - feed.size());
        }
    }
    state.counters["ratio"] = ratioSum / double(state.iterations());
    state.counters["ratioShown"] = shownRatioSum / double(state.iterations());
    state.counters["ratioToObservedPath"] = observedRatioSum / double(state.iterations());
}

void BM_RefreshInTheRealLoop(benchmark::State& state) { refreshInTheRealLoop(state, false); }

void BM_MastodonRefreshInTheRealLoop(benchmark::State& state) { refreshInTheRealLoop(state, true); }
BENCHMARK(BM_MastodonRefreshInTheRealLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_RefreshInTheRealLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_RefreshOfNewUsers)
    ->ArgName("answersAtOnce")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
