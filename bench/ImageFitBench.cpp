// The decode worker's time per picture fitted for a pool, on the calling thread as a worker runs it.
//
// BM_DecodeAndFit/<case>: decoding one picture and fitting it for the pool its cell asks for (the
//   small pool's 256-pixel centre square, or the large pool's 1080-pixel square that holds the
//   whole photo). The first case is a 150-pixel square thumbnail, which needs no fitting.
// BM_DecodeAsIs/<case>: the same bytes decoded at full size without a fit, for comparison.
//
// The pictures are the stand-in service's generated photos (JPEG) or the same pixels as PNG.

#include "photoservice/ImageGenerator.h"
#include "runtime/pixels/ImageDecoder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace halvane;

namespace {

struct Case {
    const char* name;
    int width, height;
    bool png;
    runtime::SquareFit fit;
};

constexpr runtime::SquareFit SMALL{runtime::SquareFit::Mode::CropToCentre, 256};
constexpr runtime::SquareFit LARGE{runtime::SquareFit::Mode::Inside, 1080};

const Case CASES[] = {
    {"thumbnail 150x150 jpeg, small", 150, 150, false, SMALL},
    {"preview 400x300 jpeg, small", 400, 300, false, SMALL},
    {"preview 320x400 jpeg, small", 320, 400, false, SMALL},
    {"preview 400x300 png, small", 400, 300, true, SMALL},
    {"original 640x800 jpeg, large", 640, 800, false, LARGE},
    {"original 2000x1500 jpeg, large", 2000, 1500, false, LARGE},
    {"original 2000x1500 png, large", 2000, 1500, true, LARGE},
    {"original 4000x3000 jpeg, small", 4000, 3000, false, SMALL},
};

// The generated photo's pixels as PNG.
std::string pngOf(int width, int height, std::uint64_t key) {
    const runtime::Bitmap pixels = runtime::ImageDecoder::decodeNow(photoservice::generateJpeg(width, height, key));
    const auto path = std::filesystem::temp_directory_path() / ("halvane-fit-bench-" + std::to_string(getpid()) + ".png");
    pixels.savePNG(path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

const std::string& bytesOf(std::size_t index) {
    static std::vector<std::string> made = [] {
        std::vector<std::string> all;
        for (const Case& c : CASES) {
            all.push_back(c.png ? pngOf(c.width, c.height, 7) : photoservice::generateJpeg(c.width, c.height, 7));
        }
        return all;
    }();
    return made[index];
}

void BM_DecodeAndFit(benchmark::State& state) {
    const auto index = std::size_t(state.range(0));
    const Case& c = CASES[index];
    const std::string& bytes = bytesOf(index);
    int side = 0;
    for (auto _ : state) {
        runtime::Bitmap fitted = runtime::ImageDecoder::decodeNow(bytes, 1, c.fit);
        side = fitted.width() - 2;
        benchmark::DoNotOptimize(fitted.data());
    }
    state.SetLabel(c.name);
    state.counters["side"] = side;
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeAndFit)->DenseRange(0, int(std::size(CASES)) - 1)->Unit(benchmark::kMillisecond);

void BM_DecodeAsIs(benchmark::State& state) {
    const auto index = std::size_t(state.range(0));
    const std::string& bytes = bytesOf(index);
    for (auto _ : state) {
        runtime::Bitmap decoded = runtime::ImageDecoder::decodeNow(bytes, 1);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetLabel(CASES[index].name);
}
BENCHMARK(BM_DecodeAsIs)->DenseRange(0, int(std::size(CASES)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
