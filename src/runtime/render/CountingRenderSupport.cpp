/*
 * Tallies quads, triangles, batches and glows for a frame without drawing them. Both draw calls go
 * through add(), which opens a batch when none is open or the key changes; clip changes and glows
 * close the current one. beginFrame() has to come before a frame's draws because it resets the
 * counters and clip depth.
 */
#include "runtime/render/CountingRenderSupport.h"

#include "runtime/textures/Texture.h"

namespace halvane::runtime {

void CountingRenderSupport::beginFrame() {
    ++frameId_;
    stats_ = {};
    clipDepth_ = 0;
    breakBatch();
}

void CountingRenderSupport::endFrame() { breakBatch(); }

void CountingRenderSupport::add(const void* batchKey) {
    // The flag is needed beside the key: plain quads use a null key, and breakBatch() leaves the
    // old key in place.
    if (!batchOpen_ || batchKey != batchKey_) {
        ++stats_.batches;
        batchOpen_ = true;
        batchKey_ = batchKey;
    }
    ++stats_.quads;
    stats_.triangles += 2;
}

void CountingRenderSupport::drawQuad(const Matrix& toStage, double width, double height, const CornerColors&,
                                     double) {
    Point corner = toStage.transform(width, height);
    checksum_ += corner.x + corner.y;
    add(nullptr);
}

void CountingRenderSupport::drawImage(const Matrix& toStage, double width, double height, const Texture& texture,
                                      const CornerColors&, double, bool) {
    Point corner = toStage.transform(width, height);
    checksum_ += corner.x + corner.y;
    // Textures with the same root share a key, so two such images in a row make one batch.
    add(&texture.root());
}

void CountingRenderSupport::pushClipRect(const Rectangle&) {
    ++clipDepth_;
    breakBatch();
}

void CountingRenderSupport::popClipRect() {
    if (clipDepth_ > 0) --clipDepth_;
    breakBatch();
}

void CountingRenderSupport::drawWithGlow(const GlowFilter&, const Rectangle&, const std::function<void()>& drawContent) {
    breakBatch();
    ++stats_.glows;
    drawContent();
    breakBatch();
    // The layer itself is one more textured quad.
    ++stats_.quads;
    stats_.triangles += 2;
    ++stats_.batches;
}

}  // namespace halvane::runtime
