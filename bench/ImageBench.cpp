// Image delivery through the repository against a loopback image host, on a headless renderer so
// that uploads are real texture updates.
//
// BM_EventThreadTimePerDeliveredImage: event-thread time (every drain of the task queue: the
//   download's completion, the hand-off to the decoder, the slot copy, the texture upload and the
//   delivery) per 612-pixel JPEG delivered into a recycled large slot. Decoding runs on the workers
//   and is not counted; the wait for the network and the decoder is not either.
// BM_ResidentMemoryOverThousandImages: resident memory after 1,000 distinct images (three small
//   150-pixel ones to one large 612-pixel one) were requested, shown and released in turn.
// BM_RefuseHostileImage/<kind>: the decoder's time to refuse one image that once hung a decoder
//   thread for ever (0, 1: a PNG chunk that claims more bytes than follow) or took 1.18 GB (2: a
//   JPEG whose 20000 x 20000 frame hides behind filler).
// BM_ResidentMemoryWithHostileImages: resident memory, and the process's peak, after 600 images were
//   requested, every other one hostile; the others are still shown and released in turn.

#include "app/Constants.h"
#include "graphics/ImageFixtures.h"
#include "graphics/ImageRepository.h"
#include "photoservice/ImageGenerator.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/HttpClient.h"
#include "runtime/pixels/ImageDecoder.h"
#include "runtime/window/GraphicsContext.h"
#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <sys/resource.h>

using namespace halvane;

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The app's pieces with a host that answers every /photo/<n>/<size>.jpg with the same JPEG.
struct Scene {
    Scene() : context(540, 960) {
        const std::string small = test::encodeJpeg(150, 150, 0x556677);
        const std::string large = test::encodeJpeg(612, 612, 0x886644);
        host.server.Get(R"(/hostile/(\d+)\.jpg)", [](const httplib::Request& request, httplib::Response& response) {
            const auto kinds = std::size(photoservice::HOSTILE_IMAGES);
            response.set_content(photoservice::hostileImage(photoservice::HOSTILE_IMAGES[std::stoul(request.matches[1]) % kinds]),
                                 "image/jpeg");
        });
        host.server.Get(R"(/photo/(\d+)/(\d+)\.jpg)", [small, large](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.matches[2] == "612" ? large : small, "image/jpeg");
        });
        host.start();
        Constants::initSizeConstants(540, 960);
        ImageRepository::initInstance({http, tasks, 540, 960});
        while (!ImageRepository::instance().isReady()) pump();
    }
    ~Scene() {
        ImageRepository::resetInstance();
        Constants::reset();
    }
    std::string url(int n, int size) const {
        return host.url("/photo/" + std::to_string(n) + "/" + std::to_string(size) + ".jpg");
    }
    // One drain; returns the seconds it took.
    double pump() {
        auto begin = std::chrono::steady_clock::now();
        tasks.drain();
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return spent;
    }
    // Requests the image, shows it (in use) and releases it; returns the event-thread seconds
    // spent from the request to the delivery.
    double showAndRelease(const std::string& address) {
        BitmapTexture::Lease delivered;
        auto begin = std::chrono::steady_clock::now();
        ImageRepository::instance().getImageWithUrl(address, [&](const std::string&, const std::shared_ptr<BitmapTexture>& t) {
            delivered = BitmapTexture::lease(t);
        });
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        while (!delivered) spent += pump();
        delivered.reset();
        return spent;
    }

    runtime::GraphicsContext context;
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    test::LoopbackServer host;
};

void BM_EventThreadTimePerDeliveredImage(benchmark::State& state) {
    Scene scene;
    int n = 0;
    // Fill the large pool, so every measured image recycles a slot and re-uploads its texture.
    for (; n < ImageRepository::instance().maxNumberOfLargeBitmaps; ++n) scene.showAndRelease(scene.url(n, 612));
    double worst = 0, total = 0;
    for (auto _ : state) {
        double spent = scene.showAndRelease(scene.url(n++, 612));
        worst = std::max(worst, spent);
        total += spent;
        state.SetIterationTime(spent);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["mean_ms"] = total * 1000 / double(state.iterations());
    state.counters["large_slots"] = double(ImageRepository::instance().largeBitmaps().size());
}
BENCHMARK(BM_EventThreadTimePerDeliveredImage)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryOverThousandImages(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        const double start = residentMegabytes();
        for (int n = 0; n < 1000; ++n) {
            scene.showAndRelease(scene.url(n, n % 4 == 3 ? 612 : 150));
            if ((n + 1) % 250 == 0) state.counters["rss_mb_after_" + std::to_string(n + 1)] = residentMegabytes();
        }
        state.counters["rss_mb_at_start"] = start;
        state.counters["small_slots"] = double(ImageRepository::instance().smallBitmaps().size());
        state.counters["large_slots"] = double(ImageRepository::instance().largeBitmaps().size());
    }
}
BENCHMARK(BM_ResidentMemoryOverThousandImages)->Iterations(1)->Unit(benchmark::kSecond);

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_RefuseHostileImage(benchmark::State& state) {
    const std::string bytes = photoservice::hostileImage(photoservice::HOSTILE_IMAGES[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(runtime::ImageDecoder::decodeNow(bytes, 1));
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}
BENCHMARK(BM_RefuseHostileImage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ResidentMemoryWithHostileImages(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        const double start = residentMegabytes();
        for (int n = 0; n < 300; ++n) {
            ImageRepository::instance().getImageWithUrl(scene.host.url("/hostile/" + std::to_string(n) + ".jpg"),
                                                        [](const std::string&, const std::shared_ptr<BitmapTexture>&) {});
            scene.showAndRelease(scene.url(n, 150));
        }
        auto& repository = ImageRepository::instance();
        while (!repository.loaders().empty() || repository.decodingCount() > 0) scene.pump();
        state.counters["rss_mb_at_start"] = start;
        state.counters["rss_mb_at_end"] = residentMegabytes();
        state.counters["peak_rss_mb"] = peakResidentMegabytes();
        state.counters["small_slots"] = double(repository.smallBitmaps().size());
    }
}
BENCHMARK(BM_ResidentMemoryWithHostileImages)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
