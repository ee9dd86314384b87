// Laying out and drawing a long caption, as a label does once per change of its text.
#include "app/Constants.h"
#include "graphics/FTELabel.h"
#include "graphics/HalvaneTitleLabel.h"
#include "runtime/display/Stage.h"
#include "runtime/text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace halvane::runtime;
using halvane::Constants;
using halvane::FTELabel;
using halvane::HalvaneTitleLabel;

namespace {

// 200 words with emoji, a mention, tags and a line break, like a long caption.
std::string caption() {
    // Exactly 20 entries, which the modulo below relies on, so 200 words repeat the list ten
    // times. The emoji make some entries longer in bytes than in characters.
    const char* const words[] = {"sunset", "over", "the", "harbour", "😀", "with", "@marta_k", "and", "friends",
                                 "#travel", "golden", "light", "🌅", "boats", "coming", "home", "after", "a",
                                 "long", "day🎉"};
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // No separator comes before the first word. Breaks fall at i = 50, 100 and 150, giving
        // four paragraphs of 50 words.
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
    // The argument is the width the text is laid out in.
    const double width = double(state.range(0));
    for (auto _ : state) {
        // Text and format are made once outside the loop, so an iteration pays for a complete new
        // layout and nothing else of note.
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
        // The layout's size is cut to whole pixels. A new bitmap is made on each pass, so its
        // allocation counts too; set against the layout-only benchmark at the same width, the
        // difference is the cost of bitmap and drawing.
        Bitmap bitmap(int(layout.width()), int(layout.height()));
        layout.render(bitmap);
        benchmark::DoNotOptimize(bitmap.data());
    }
}

// The label's whole rendering: layout, drawing, texture; at a max height that forces it to shrink
// by about a third (one layout per size unit).
void BM_CaptionLabel(benchmark::State& state) {
    // Set before the label is built, with the same 480 by 800 as the stage.
    Constants::initSizeConstants(480, 800);
    auto stage = std::make_shared<Stage>(480, 800);
    auto label = stage->addChild(std::make_shared<FTELabel>(22, "Halvane", 0xFFFFFF));
    label->setText(caption());
    // The width limit is fixed at 450 and the argument sets the height limit.
    label->setMaxSize(450, int(state.range(0)));
    for (auto _ : state) {
        // The text does not change between passes, so the size is invalidated to make validate()
        // do the work again.
        label->invalidateSize();
        label->validate();
        benchmark::DoNotOptimize(label->texture());
    }
    // Shows the size the label settled on, to be read against the 22 it was asked for.
    state.counters["fontSize"] = label->renderedFontSize();
}

void BM_TitleLabel(benchmark::State& state) {
    Constants::initSizeConstants(480, 800);
    auto stage = std::make_shared<Stage>(480, 800);
    auto title = stage->addChild(std::make_shared<HalvaneTitleLabel>());
    // Here the argument is the label's only size limit, and no text is set.
    title->setMaxSize(int(state.range(0)));
    for (auto _ : state) {
        title->invalidateSize();
        title->validate();
        benchmark::DoNotOptimize(title->texture());
    }
    state.counters["fontSize"] = title->renderedFontSize();
}

}  // namespace

// The roomy limit of 2048 and the tight one of 400 contrast the label's cost with little and with
// much shrinking.
BENCHMARK(BM_CaptionLabel)->Arg(2048)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleLabel)->Arg(432)->Arg(972)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptionLayout)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptionLayoutAndRender)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
