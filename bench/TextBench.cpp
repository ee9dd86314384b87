// Laying out and drawing a long caption, as a label does once per change of its text.
#include "runtime/TextLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace halvane::runtime;

namespace {

// 200 words with emoji, a mention, tags and a line break, like a long caption.
std::string caption() {
    const char* const words[] = {"sunset", "over", "the", "harbour", "😀", "with", "@marta_k", "and", "friends",
                                 "#travel", "golden", "light", "🌅", "boats", "coming", "home", "after", "a",
                                 "long", "day🎉"};
    std::string text;
    for (int i = 0; i < 200; ++i) {
        if (i) text += (i % 50 == 0) ? "\n" : " ";
        text += words[i % 20];
    }
    return text;
}

TextFormat captionFormat() {
    TextFormat format;
    format.size = 22;
    format.color = 0xFFFFFF;
    return format;
}

void BM_CaptionLayout(benchmark::State& state) {
    const std::string text = caption();
    const TextFormat format = captionFormat();
    const double width = double(state.range(0));
    for (auto _ : state) {
        TextLayout layout(text, format, width);
        benchmark::DoNotOptimize(layout.height());
    }
}

void BM_CaptionLayoutAndRender(benchmark::State& state) {
    const std::string text = caption();
    const TextFormat format = captionFormat();
    const double width = double(state.range(0));
    for (auto _ : state) {
        TextLayout layout(text, format, width);
        Bitmap bitmap(int(layout.width()), int(layout.height()));
        layout.render(bitmap);
        benchmark::DoNotOptimize(bitmap.data());
    }
}

}  // namespace

BENCHMARK(BM_CaptionLayout)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptionLayoutAndRender)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
