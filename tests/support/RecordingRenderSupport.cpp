/*
 * Turns each drawing request into an entry of one list, in the order the requests arrive, so clips
 * and glows can be checked against the quads and images around them. Nothing is rendered. The list
 * covers one frame, and nextFrame() has to be called between two passes to keep their entries
 * apart.
 */
#include "support/RecordingRenderSupport.h"

namespace halvane::test {

namespace {

RecordingRenderSupport::Call make(RecordingRenderSupport::Kind kind) {
    RecordingRenderSupport::Call call;
    call.kind = kind;
    return call;
}

}  // namespace

void RecordingRenderSupport::drawQuad(const runtime::Matrix& toStage, double width, double height,
                                      const runtime::CornerColors& colors, double alpha) {
    Call call = make(Kind::Quad);
    call.toStage = toStage;
    call.width = width;
    call.height = height;
    call.colors = colors;
    call.alpha = alpha;
    // The local rectangle starts at 0, 0, so a 10 by 20 quad moved by 5, 5 is recorded at 5, 5
    // with size 10 by 20.
    call.stageBounds = toStage.transform(runtime::Rectangle{0, 0, width, height});
    calls_.push_back(call);
}

void RecordingRenderSupport::drawImage(const runtime::Matrix& toStage, double width, double height,
                                       const runtime::Texture& texture, const runtime::CornerColors& colors,
                                       double alpha, bool smoothing) {
    Call call = make(Kind::Image);
    call.toStage = toStage;
    call.width = width;
    call.height = height;
    call.colors = colors;
    call.alpha = alpha;
    // Only the address is kept: the entry does not keep the texture alive, so it may be followed
    // only while the texture exists.
    call.texture = &texture;
    call.smoothing = smoothing;
    call.stageBounds = toStage.transform(runtime::Rectangle{0, 0, width, height});
    calls_.push_back(call);
}

void RecordingRenderSupport::pushClipRect(const runtime::Rectangle& stageRect) {
    Call call = make(Kind::PushClip);
    call.stageBounds = stageRect;
    calls_.push_back(call);
}

void RecordingRenderSupport::popClipRect() { calls_.push_back(make(Kind::PopClip)); }

void RecordingRenderSupport::drawWithGlow(const runtime::GlowFilter& filter, const runtime::Rectangle& stageBounds,
                                          const std::function<void()>& drawContent) {
    Call call = make(Kind::Glow);
    call.stageBounds = stageBounds;
    call.filter = filter;
    // Recorded before the content is drawn, so the glow stands ahead of the calls it wraps; no
    // entry marks where its content ends.
    calls_.push_back(call);
    drawContent();
}

void RecordingRenderSupport::nextFrame() {
    calls_.clear();
    ++frameId_;
}

std::vector<RecordingRenderSupport::Call> RecordingRenderSupport::callsOf(Kind kind) const {
    std::vector<Call> result;
    for (auto& call : calls_) {
        if (call.kind == kind) result.push_back(call);
    }
    return result;
}

std::size_t RecordingRenderSupport::drawCount() const {
    std::size_t count = 0;
    // The comparison adds 1 for a quad or an image and 0 for a clip or a glow.
    for (auto& call : calls_) count += call.kind == Kind::Quad || call.kind == Kind::Image;
    return count;
}

}  // namespace halvane::test
