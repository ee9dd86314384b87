// One keystroke in the search box at 1080 × 1920: the edit, the layout of the line and its
// drawing into a new texture, as the frame after the key does.
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/events/TextInputEvent.h"
#include "runtime/text/TextInput.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace halvane::runtime;

namespace {

void BM_KeystrokeInALongQuery(benchmark::State& state) {
    auto stage = std::make_shared<Stage>(1080, 1920);
    // The box's font at this stage size: 20 scaled by 1920 / 800.
    auto box = stage->addChild(std::make_shared<TextInput>(TextFormat{"Quicksand Book", 48}));
    box->setSize(1036, 64);
    box->setText(std::string(size_t(state.range(0)), 'a') + " 日本語 😀");
    box->setFocus();
    stage->validate();
    TextInputEvent typed(TextInputEvent::TEXT_INPUT, "x");
    for (auto _ : state) {
        stage->broadcastEvent(typed);
        stage->validate();
        stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACKSPACE);
        stage->validate();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeystrokeInALongQuery)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
