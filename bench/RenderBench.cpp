/*
 * Times one frame of a 2,000-object display tree in two ways, once against a counting sink and
 * once through the software renderer. Both benchmarks build the same scene, at the stage size
 * given in their arguments, before the timed loop, so the loop holds just the walk of the tree and
 * what the target does with it. Quads and batches are read once after the loop, from the target's
 * own statistics.
 */
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/render/CountingRenderSupport.h"
#include "runtime/render/Renderer.h"
#include "runtime/textures/Texture.h"
#include "runtime/window/GraphicsContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace halvane::runtime;

namespace {

constexpr int OBJECTS = 2000;

// A stage like a full main list: a gradient background and 100 clipped, slightly turned strips of
// 19 objects each (quads and images from two atlases), 2,000 display objects in all.
struct Scene {
    std::shared_ptr<Stage> stage;
    std::vector<std::shared_ptr<Texture>> textures;

    Scene(int width, int height) : stage(std::make_shared<Stage>(width, height)) {
        auto background = stage->addChild(std::make_shared<Quad>(width, height));
        background->setVertexColor(0, 0xFFFFFF);
        background->setVertexColor(3, 0x999999);
        for (int atlas = 0; atlas < 2; ++atlas) {
            auto root = Texture::fromBitmap(Bitmap(256, 256, 0xFF336699 + atlas * 0x110000));
            textures.push_back(root);
            // Each atlas appends its root and then four 64-pixel regions, so the roots sit at
            // indices 0 and 5 and the regions at 1 to 4 and 6 to 9.
            for (int i = 0; i < 4; ++i) textures.push_back(Texture::fromTexture(root, {i * 64.0, 0, 64, 64}));
        }
        // The count starts at 1 for the background. A full strip adds 19, so 105 strips bring it
        // to 1,996 and one more container gets just three children.
        int made = 1;
        for (int strip = 0; made < OBJECTS; ++strip) {
            auto container = stage->addChild(std::make_shared<DisplayObjectContainer>());
            ++made;
            container->setY(strip * height / 40.0);
            container->setRotation(0.1);
            container->setClipRect(Rectangle{0, 0, double(width), height / 12.0});
            for (int i = 0; i < 18 && made < OBJECTS; ++i, ++made) {
                std::shared_ptr<DisplayObject> child;
                if (i % 3 == 0) {
                    child = std::make_shared<Quad>(width / 9.0, height / 14.0, 0x202020);
                } else {
                    // The index skips the roots: strip 1 with i = 5 gives 1 + 1 + 5 = 7, a region
                    // of the second atlas. Strips thus alternate between the atlases.
                    auto image = std::make_shared<Image>(textures[std::size_t(1 + i % 4 + (strip % 2) * 5)]);
                    image->setWidth(width / 9.0);
                    image->setHeight(height / 14.0);
                    child = image;
                }
                // Child 9 lands at x = width, so the second half of a full strip starts at or past
                // the clip's right edge.
                child->setX(i * width / 9.0);
                container->addChild(child);
            }
        }
    }
};

void BM_FrameOnCountingSink(benchmark::State& state) {
    GraphicsContext context(int(state.range(0)), int(state.range(1)));  // textures as in the app
    Scene scene(int(state.range(0)), int(state.range(1)));
    CountingRenderSupport sink;
    for (auto _ : state) {
        sink.beginFrame();
        scene.stage->render(sink);
        sink.endFrame();
        benchmark::DoNotOptimize(sink.stats().quads);
    }
    state.counters["quads"] = double(sink.stats().quads);
    state.counters["batches"] = double(sink.stats().batches);
}
BENCHMARK(BM_FrameOnCountingSink)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

void BM_FrameOnSoftwareRenderer(benchmark::State& state) {
    GraphicsContext context(int(state.range(0)), int(state.range(1)));
    Scene scene(int(state.range(0)), int(state.range(1)));
    Renderer renderer(context);
    // The lambda holds the scene by reference, so the scene has to outlive the renderer's last
    // frame.
    renderer.setStageDrawer([&](RenderSupport& support) { scene.stage->render(support); });
    for (auto _ : state) renderer.renderFrame();
    state.counters["quads"] = double(renderer.lastFrameStats().quads);
    state.counters["batches"] = double(renderer.lastFrameStats().batches);
}
BENCHMARK(BM_FrameOnSoftwareRenderer)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
