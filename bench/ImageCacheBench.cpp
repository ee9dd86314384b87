// Pictures from the disk cache against pictures from a loopback host, through the repository.
//
// BM_PictureDelivery/<source>/<width>/<latency_ms>: wall-clock time from the request to the
//   delivery of one JPEG of that width that no pool slot holds. source 0: downloaded with no cache;
//   1: a miss (downloaded, then written to the cache); 2: a hit (read from the disk, decoded the
//   same way). The host answers after latency_ms (0: loopback as it is). Counters: the event
//   thread's share (every drain of the task queue from the request to the delivery) and the
//   cache's worker queue left at the end.

#include "app/Constants.h"
#include "graphics/ImageFixtures.h"
#include "graphics/ImageRepository.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/HttpClient.h"
#include "runtime/store/DiskCache.h"
#include "runtime/window/GraphicsContext.h"
#include "support/LoopbackServer.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace halvane;

namespace {

enum Source { NoCache = 0, Miss = 1, Hit = 2 };

struct CacheScene {
    CacheScene(Source source, int latencyMs) : context(540, 960) {
        const std::string small = test::encodeJpeg(150, 150, 0x557766);
        const std::string large = test::encodeJpeg(612, 612, 0x886644);
        host.server.Get(R"(/photo/(\d+)/(\d+)\.jpg)", [=](const httplib::Request& request, httplib::Response& response) {
            if (latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
            response.set_content(request.matches[2] == "612" ? large : small, "image/jpeg");
        });
        host.start();
        Constants::initSizeConstants(540, 960);
        if (source != NoCache)
            cache = std::make_unique<runtime::DiskCache>(tasks, runtime::DiskCache::Options{dir / "image-cache", 256ull << 20});
        ImageRepository::Dependencies dependencies{http, tasks, 540, 960};
        dependencies.diskCache = cache.get();
        ImageRepository::initInstance(std::move(dependencies));
        while (!ImageRepository::instance().isReady()) pump();
    }
    ~CacheScene() {
        ImageRepository::resetInstance();
        Constants::reset();
    }
    std::string url(int n, int width) const {
        return host.url("/photo/" + std::to_string(n) + "/" + std::to_string(width) + ".jpg");
    }
    double pump() {
        auto begin = std::chrono::steady_clock::now();
        tasks.drain();
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        return spent;
    }
    struct Delivery {
        double wall;
        double eventThread;
    };
    // Requests the picture and waits for it; the texture is let go at once, so its slot recycles.
    Delivery deliver(const std::string& address) {
        bool delivered = false;
        const auto begin = std::chrono::steady_clock::now();
        ImageRepository::instance().getImageWithUrl(address, [&](auto&, auto&) { delivered = true; });
        double eventThread = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        while (!delivered) eventThread += pump();
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), eventThread};
    }
    void settle() {
        while (cache && cache->pending() > 0) pump();
    }

    runtime::GraphicsContext context;
    test::TempDir dir;
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    std::unique_ptr<runtime::DiskCache> cache;
    test::LoopbackServer host;
};

void BM_PictureDelivery(benchmark::State& state) {
    const auto source = Source(state.range(0));
    const int width = int(state.range(1));
    CacheScene scene(source, int(state.range(2)));
    // More pictures than the pools hold, so a hit is never the pool's.
    constexpr int PICTURES = 160;
    if (source == Hit) {
        for (int n = 0; n < PICTURES; ++n) scene.deliver(scene.url(n, width));
        scene.settle();
    }
    int n = source == Hit ? 0 : PICTURES;
    double eventThread = 0;
    for (auto _ : state) {
        const std::string address = scene.url(source == Hit ? n % PICTURES : n, width);
        ++n;
        const auto delivery = scene.deliver(address);
        eventThread += delivery.eventThread;
        state.SetIterationTime(delivery.wall);
    }
    const double iterations = double(state.iterations());
    state.counters["event_thread_ms"] = eventThread * 1000 / iterations;
    state.counters["cache_queue_left"] = double(scene.cache ? scene.cache->pending() : 0);
    scene.settle();
}
BENCHMARK(BM_PictureDelivery)
    ->ArgsProduct({{NoCache, Miss, Hit}, {150, 612}, {0, 20}})
    ->ArgNames({"source", "width", "latency_ms"})
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

}  // namespace
