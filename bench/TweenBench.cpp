#include "runtime/animation/Juggler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace halvane::runtime;

namespace {

struct Sprite {
    double x = 0, y = 0, alpha = 1;
    bool disposed = false;
    bool isDisposed() const { return disposed; }
};

// One frame of 1,000 running tweens, each moving two properties of its own object and checking
// that the object is still alive, as a screen transition or a list's items would.
void BM_JugglerAdvanceThousandTweens(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Sprite>> sprites;
    Juggler juggler;
    for (int i = 0; i < count; ++i) {
        auto sprite = std::make_shared<Sprite>();
        Sprite* raw = sprite.get();
        juggler.tween(sprite, 1.0 + i % 7 * 0.1, Transitions::easeInOut)
            ->animate([raw] { return raw->x; }, [raw](double v) { raw->x = v; }, 100)
            .animate([raw] { return raw->alpha; }, [raw](double v) { raw->alpha = v; }, 0)
            .setReverse(true)
            .setRepeatCount(0);
        sprites.push_back(std::move(sprite));
    }
    for (auto _ : state) {
        juggler.advanceTime(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_JugglerAdvanceThousandTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
