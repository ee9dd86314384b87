// Image delivery through the repository against a loopback image host, on a headless renderer so
// that uploads are real texture updates.
//
// BM_EventThreadTimePerDeliveredImage: event-thread time (every drain of the task queue: the
//   download's completion, the hand-off to the decoder, the slot copy, the texture upload and the
//   delivery) per 612-pixel JPEG (/0), or per server original of 2000 × 1500 fitted to the large
//   pool's 1080-pixel square (/1), delivered into a recycled large slot. Decoding runs on the workers
//   and is not counted; the wait for the network and the decoder is not either.
// BM_ResidentMemoryOverThousandImages: resident memory after 1,000 distinct images (three small
//   150-pixel ones to one large 612-pixel one) were requested, shown and released in turn.
// BM_ResidentMemoryOverThousandServerPictures: the same with a Mastodon-compatible server's sizes
//   (three 400 × 300 previews asked for small cells to one 2000 × 1500 original for the large band).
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
        // A Mastodon-compatible server's sizes: a preview and an original.
        const std::string preview = photoservice::generateJpeg(400, 300, 1);
        const std::string original = photoservice::generateJpeg(2000, 1500, 2);
        host.server.Get(R"(/hostile/(\d+)\.jpg)", [](const httplib::Request& request, httplib::Response& response) {
            const auto kinds = std::size(photoservice::HOSTILE_IMAGES);
            response.set_content(photoservice::hostileImage(photoservice::HOSTILE_IMAGES[std::stoul(request.matches[1]) % kinds]),
                                 "image/jpeg");
        });
        host.server.Get(R"(/photo/(\d+)/(\d+)\.jpg)", [=](const httplib::Request& request, httplib::Response& response) {
            const std::string size = request.matches[2];
            response.set_content(size == "612" ? large : size == "400" ? preview : size == "2000" ? original : small,
                                 "image/jpeg");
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
    double showAndRelease(const std::string& address, ImagePool pool = ImagePool::ByWidth) {
        BitmapTexture::Lease delivered;
        auto begin = std::chrono::steady_clock::now();
        ImageRepository::instance().getImageWithUrl(address, [&](const std::string&, const std::shared_ptr<BitmapTexture>& t) {
            delivered = BitmapTexture::lease(t);
        }, {}, pool);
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
    // 0: v1's 612-pixel photo; 1: a server's 2000 × 1500 original, asked for the large pool.
    const bool server = state.range(0) == 1;
    const int size = server ? 2000 : 612;
    const ImagePool pool = server ? ImagePool::Large : ImagePool::ByWidth;
    int n = 0;
    // Fill the large pool, so every measured image recycles a slot and re-uploads its texture.
    for (; n < ImageRepository::instance().maxNumberOfLargeBitmaps; ++n) scene.showAndRelease(scene.url(n, size), pool);
    double worst = 0, total = 0;
    for (auto _ : state) {
        double spent = scene.showAndRelease(scene.url(n++, size), pool);
        worst = std::max(worst, spent);
        total += spent;
        state.SetIterationTime(spent);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["mean_ms"] = total * 1000 / double(state.iterations());
    state.counters["large_slots"] = double(ImageRepository::instance().largeBitmaps().size());
}
BENCHMARK(BM_EventThreadTimePerDeliveredImage)->Arg(0)->Arg(1)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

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

// The same with a server's pictures: three 400 × 300 previews for small cells to one 2000 × 1500
// original for the large band.
void BM_ResidentMemoryOverThousandServerPictures(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        const double start = residentMegabytes();
        for (int n = 0; n < 1000; ++n) {
            const bool large = n % 4 == 3;
            scene.showAndRelease(scene.url(n, large ? 2000 : 400), large ? ImagePool::Large : ImagePool::Small);
            if ((n + 1) % 250 == 0) state.counters["rss_mb_after_" + std::to_string(n + 1)] = residentMegabytes();
        }
        state.counters["rss_mb_at_start"] = start;
        state.counters["small_slots"] = double(ImageRepository::instance().smallBitmaps().size());
        state.counters["large_slots"] = double(ImageRepository::instance().largeBitmaps().size());
    }
}
BENCHMARK(BM_ResidentMemoryOverThousandServerPictures)->Iterations(1)->Unit(benchmark::kSecond);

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
