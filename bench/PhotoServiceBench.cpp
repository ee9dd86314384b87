// Requests per second the stand-in service answers for media pages, 10 clients at once.
#include "photoservice/PhotoService.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <mutex>

namespace {

using halvane::photoservice::PhotoService;

struct SharedService {
    PhotoService service;
    std::string token;
    std::string userPath;
};

// One service with the default seed for every run of every benchmark.
SharedService& shared() {
    // The first caller builds the service while other threads wait on the static's initialisation.
    // The instance is never deleted, so the service is not torn down while the program exits.
    static SharedService* instance = [] {
        auto* s = new SharedService;
        s->service.start();
        s->token = s->service.issueToken();
        s->userPath = "/v1/users/" + s->service.seedInfo().privateFollowedId + "/media/recent/?access_token=" + s->token;
        return s;
    }();
    return *instance;
}

void runPages(benchmark::State& state, const std::string& path) {
    auto& s = shared();
    // Each benchmark thread has its own client with a kept-alive connection, so ten threads act as
    // ten clients and do not reconnect for every page.
    httplib::Client client(s.service.baseUrl());
    client.set_keep_alive(true);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = client.Get(path);
        if (!result || result->status != 200) {
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            state.SkipWithError("request failed");
            break;
        }
        bytes += result->body.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_FeedPage(benchmark::State& state) { runPages(state, "/v1/users/self/feed?access_token=" + shared().token); }
void BM_UserMediaPage(benchmark::State& state) { runPages(state, shared().userPath); }
void BM_Thumbnail(benchmark::State& state) {
    auto& s = shared();
    static std::once_flag once;
    static std::string path;
    // All ten threads arrive here; one asks for the feed and the rest wait until the shared path
    // is set.
    std::call_once(once, [&] {
        httplib::Client client(s.service.baseUrl());
        auto feed = nlohmann::json::parse(client.Get("/v1/users/self/feed?access_token=" + s.token)->body);
        // The client wants a path, so the base URL is cut off the front; this relies on the image
        // URL starting with it.
        path = feed["data"][0]["images"]["thumbnail"]["url"].get<std::string>().substr(s.service.baseUrl().size());
    });
    runPages(state, path);
}

}  // namespace

// The threads mostly wait for answers, so rates are taken from wall-clock time and not from CPU
// time.
BENCHMARK(BM_FeedPage)->Threads(1)->Threads(10)->UseRealTime();
BENCHMARK(BM_UserMediaPage)->Threads(10)->UseRealTime();
BENCHMARK(BM_Thumbnail)->Threads(10)->UseRealTime();
