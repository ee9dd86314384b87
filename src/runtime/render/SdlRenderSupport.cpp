/*
 * Turns quads and images into vertices and hands them to SDL in batches. drawQuad and drawImage go
 * through addPieces, which may split a quad, to addVertices, which appends to a queue shared by
 * all draws; flush sends that queue out. The queue carries no record of the clip or the render
 * target, so whatever changes either of them flushes first. origin_ links stage positions to the
 * pixels of the current target and is moved while drawWithGlow draws into a layer. Drawing belongs
 * between beginFrame and endFrame, since endFrame sends out the last batch.
 */
#include "runtime/render/SdlRenderSupport.h"

#include "runtime/core/Log.h"
#include "runtime/display/Glow.h"
#include "runtime/pixels/PixelConversion.h"
#include "runtime/textures/Texture.h"
#include "runtime/window/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace halvane::runtime {
namespace {

SDL_Color vertexColor(std::uint32_t rgb, double alpha) {
    auto a = std::uint8_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), a};
}

// Rounds the edges rather than the size, so rectangles that touch still touch in pixels: 10.4 to
// 15.6 becomes 10 to 16, and a neighbour starting at 15.6 starts at 16.
SDL_Rect pixelRect(const Rectangle& r) {
    int left = int(std::lround(r.left())), top = int(std::lround(r.top()));
    int right = int(std::lround(r.right())), bottom = int(std::lround(r.bottom()));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace

// The target the content of a glow is drawn into, and the streaming texture that shows the result.
struct SdlRenderSupport::Layer {
    std::shared_ptr<RendererLink> link;
    SDL_Texture* target = nullptr;
    SDL_Texture* composed = nullptr;
    int width = 0;
    int height = 0;

    ~Layer() { release(); }
    void release() {
        // SDL frees a renderer's textures along with it, so they are destroyed here only while the
        // link still holds a renderer.
        if (link->renderer) {
            if (target) SDL_DestroyTexture(target);
            if (composed) SDL_DestroyTexture(composed);
        }
        target = composed = nullptr;
    }
};

SdlRenderSupport::SdlRenderSupport(GraphicsContext& context)
    : context_(context), renderer_(context.sdlRenderer()) {}

SdlRenderSupport::~SdlRenderSupport() = default;

void SdlRenderSupport::beginFrame() {
    ++frameId_;
    stats_ = {};
    clips_.clear();
    origin_ = {};
    layerDepth_ = 0;
    // Solid triangles blend by the renderer's draw mode, textured ones by their texture's.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    applyClip();
}

void SdlRenderSupport::endFrame() {
    flush();
    clips_.clear();
    applyClip();
}

namespace {

bool isUniform(const CornerColors& colors) {
    return colors[0] == colors[1] && colors[1] == colors[2] && colors[2] == colors[3];
}

// The colour at (u, v) of the quad, 0–1 across and down, mixed channel by channel.
std::uint32_t colorAt(const CornerColors& colors, double u, double v) {
    std::uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        auto c = [&](std::size_t i) { return double((colors[i] >> shift) & 0xFF); };
        // The four weights sum to 1, so the value stays within 0 to 255 for u and v in 0 to 1.
        // Corners run top left, top right, bottom left, bottom right.
        double value = (1 - u) * (1 - v) * c(0) + u * (1 - v) * c(1) + (1 - u) * v * c(2) + u * v * c(3);
        result |= std::uint32_t(std::lround(value)) << shift;
    }
    return result;
}

}  // namespace

void SdlRenderSupport::drawQuad(const Matrix& toStage, double width, double height, const CornerColors& colors,
                                double alpha) {
    bool software = context_.backend() == GraphicsContext::Backend::Software;
    // SDL's software rasterizer truncates the colours it interpolates, so its gradients never
    // quite reach their corner colours; an upright gradient is drawn from exact pixels instead.
    if (software && !isUniform(colors) && toStage.b == 0 && toStage.c == 0 && toStage.a > 0 && toStage.d > 0) {
        int pixelsWide = int(std::lround(toStage.a * width)), pixelsHigh = int(std::lround(toStage.d * height));
        // The product is taken in 64 bits so that it cannot overflow before it is compared with
        // the limit. Larger gradients, and ones whose texture cannot be made, fall through to
        // interpolated corner colours.
        if (pixelsWide > 0 && pixelsHigh > 0 && std::int64_t(pixelsWide) * pixelsHigh <= MAX_GRADIENT_PIXELS) {
            if (const Texture* gradient = gradientTexture(pixelsWide, pixelsHigh, colors)) {
                constexpr CornerColors white{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
                addPieces(toStage, width, height, gradient->sdlTexture(), SDL_ScaleModeNearest, gradient->region(),
                          white, alpha);
                return;
            }
        }
    }
    addPieces(toStage, width, height, nullptr, SDL_ScaleModeNearest, {}, colors, alpha);
}

void SdlRenderSupport::drawImage(const Matrix& toStage, double width, double height, const Texture& texture,
                                 const CornerColors& colors, double alpha, bool smoothing) {
    SDL_Texture* sdl = texture.sdlTexture();
    if (!sdl) return;
    addPieces(toStage, width, height, sdl, smoothing ? SDL_ScaleModeLinear : SDL_ScaleModeNearest, texture.region(),
              colors, alpha);
}

Rectangle SdlRenderSupport::textureCoordinates(const Rectangle& texels, SDL_Texture* texture) const {
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    if (w <= 0 || h <= 0) return {};
    if (context_.backend() != GraphicsContext::Backend::Software)
        return {texels.x / w, texels.y / h, texels.width / w, texels.height / h};
    // SDL's software rasterizer truncates coordinates to whole texels, then maps the quad onto one
    // texel less than the coordinates span. A quarter texel in, and one texel more (the texture's
    // margin at its edge), make it copy each texel once at 1:1 and sample the nearest when scaled.
    double left = (texels.x + 0.25) / w, top = (texels.y + 0.25) / h;
    // For texels 0 to 32 of a texture 64 wide, left is 0.25 / 64 and right 33.25 / 64: truncated
    // to texels they span 33, one more than the 32 to copy.
    double right = std::min(1.0, (texels.right() + 1.25) / w), bottom = std::min(1.0, (texels.bottom() + 1.25) / h);
    return {left, top, right - left, bottom - top};
}

void SdlRenderSupport::addPieces(const Matrix& toStage, double width, double height, SDL_Texture* texture,
                                 SDL_ScaleMode scale, const Rectangle& texels, const CornerColors& colors,
                                 double alpha) {
    if (clipEmpty_ || alpha <= 0 || width <= 0 || height <= 0) return;
    // SDL 2.26's software rasterizer interpolates in 32-bit integers, which overflow (and read
    // outside the texture) on large triangles: the product of twice the width, twice the height and
    // the texel or colour span must stay small. Big quads go out as a grid of smaller ones.
    int pieces = 1;
    if (context_.backend() == GraphicsContext::Backend::Software && (texture || !isUniform(colors))) {
        Rectangle bounds = toStage.transform(Rectangle{0, 0, width, height});
        double span = texture ? std::max({texels.width, texels.height, 255.0}) : 255.0;
        constexpr double LIMIT = double(1 << 30);
        // A plain 2000 by 2000 gradient gives 4 * 2002 * 2002 * 257, about 4.1 billion, for one
        // piece and 4 * 1002 * 1002 * 129.5, about 520 million, for n = 2. That is below 2^30, so
        // it goes out as 2 by 2 pieces. The count per side stops at 64 even if the product is
        // still too large.
        auto product = [&](int n) { return 4 * (bounds.width / n + 2) * (bounds.height / n + 2) * (span / n + 2); };
        while (product(pieces) >= LIMIT && pieces < 64) ++pieces;
    }
    // Counted before the split, so the statistics show quads as requested, whatever number of
    // pieces they take.
    ++stats_.quads;
    stats_.triangles += 2;
    for (int row = 0; row < pieces; ++row) {
        for (int column = 0; column < pieces; ++column) {
            double u0 = double(column) / pieces, u1 = double(column + 1) / pieces;
            double v0 = double(row) / pieces, v1 = double(row + 1) / pieces;
            Rectangle local{u0 * width, v0 * height, (u1 - u0) * width, (v1 - v0) * height};
            Rectangle uv;
            if (texture) {
                uv = textureCoordinates({texels.x + u0 * texels.width, texels.y + v0 * texels.height,
                                         (u1 - u0) * texels.width, (v1 - v0) * texels.height},
                                        texture);
            }
            CornerColors pieceColors = pieces == 1 ? colors
                                                   : CornerColors{colorAt(colors, u0, v0), colorAt(colors, u1, v0),
                                                                  colorAt(colors, u0, v1), colorAt(colors, u1, v1)};
            addVertices(toStage, local, texture, scale, uv, pieceColors, alpha);
        }
    }
}

void SdlRenderSupport::addVertices(const Matrix& toStage, const Rectangle& local, SDL_Texture* texture,
                                   SDL_ScaleMode scale, const Rectangle& uv, const CornerColors& colors, double alpha) {
    if (!indices_.empty() && (texture != batchTexture_ || (texture && scale != batchScale_))) flush();
    batchTexture_ = texture;
    batchScale_ = scale;
    const Point corners[4] = {
        {local.left(), local.top()}, {local.right(), local.top()}, {local.left(), local.bottom()},
        {local.right(), local.bottom()}};
    const Point texCoords[4] = {
        {uv.left(), uv.top()}, {uv.right(), uv.top()}, {uv.left(), uv.bottom()}, {uv.right(), uv.bottom()}};
    // Indices count from the start of vertices_: with 8 vertices queued, base is 8 and the second
    // triangle is 9, 11, 10.
    int base = int(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        Point p = toStage.transform(corners[i]);
        vertices_.push_back({{float(p.x - origin_.x), float(p.y - origin_.y)},
                             vertexColor(colors[std::size_t(i)], alpha),
                             {float(texCoords[i].x), float(texCoords[i].y)}});
    }
    // SDL 2.26 draws two triangles that form an upright rectangle as a plain copy, which drops a
    // quarter turn of the texture coordinates; a quarter-turned texture goes out as a fan around
    // its centre instead.
    if (texture && std::abs(toStage.a) < 1e-9 && std::abs(toStage.d) < 1e-9) {
        // Vertex 4 is the centre. The test on a and d allows 1e-9 because the cosine of a quarter
        // turn computed in doubles is about 6e-17, not 0.
        const Point centre = toStage.transform(Point{(local.left() + local.right()) / 2, (local.top() + local.bottom()) / 2});
        const SDL_Color middle = vertexColor(colorAt(colors, 0.5, 0.5), alpha);
        vertices_.push_back({{float(centre.x - origin_.x), float(centre.y - origin_.y)}, middle,
                             {float((uv.left() + uv.right()) / 2), float((uv.top() + uv.bottom()) / 2)}});
        for (int index : {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4}) indices_.push_back(base + index);
        return;
    }
    for (int index : {0, 1, 2, 1, 3, 2}) indices_.push_back(base + index);
}

const Texture* SdlRenderSupport::gradientTexture(int width, int height, const CornerColors& colors) {
    for (auto it = gradients_.begin(); it != gradients_.end(); ++it) {
        if (it->width == width && it->height == height && it->colors == colors) {
            // Turns [A, B, C] into [B, C, A] when A is found, which keeps the least recently used
            // gradient at the front, where eviction takes it.
            std::rotate(it, it + 1, gradients_.end());  // most recently used last
            return gradients_.back().texture.get();
        }
    }
    Bitmap pixels(width, height);
    if (pixels.isNull()) return nullptr;
    std::uint8_t* data = pixels.data();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * pixels.stride());
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | colorAt(colors, (x + 0.5) / width, (y + 0.5) / height);
    }
    pixels.markDirty();
    if (gradients_.size() >= MAX_GRADIENTS) gradients_.erase(gradients_.begin());
    gradients_.push_back({width, height, colors, Texture::fromBitmap(pixels)});
    return gradients_.back().texture.get();
}

void SdlRenderSupport::flush() {
    if (indices_.empty()) return;
    // The scale mode is state of the texture, not of the draw call, so it is set just before
    // drawing; that is why a change of mode ends a batch.
    if (batchTexture_) SDL_SetTextureScaleMode(batchTexture_, batchScale_);
    if (SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size())) != 0) {
        log::error(std::string("cannot draw: ") + SDL_GetError());
    }
    ++stats_.batches;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderSupport::pushClipRect(const Rectangle& stageRect) {
    flush();
    // The stack holds running intersections, so applyClip needs only the last entry and a pop
    // brings back the wider clip without recomputing.
    clips_.push_back(clips_.empty() ? stageRect : clips_.back().intersection(stageRect));
    applyClip();
}

void SdlRenderSupport::popClipRect() {
    flush();
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

void SdlRenderSupport::applyClip() {
    if (clips_.empty()) {
        clipEmpty_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rectangle& clip = clips_.back();
    // The clip is kept in stage coordinates and moved by origin_ here, so this has to run again
    // whenever origin_ changes.
    SDL_Rect rect = pixelRect({clip.x - origin_.x, clip.y - origin_.y, clip.width, clip.height});
    clipEmpty_ = rect.w <= 0 || rect.h <= 0;
    SDL_RenderSetClipRect(renderer_, &rect);
}

SdlRenderSupport::Layer& SdlRenderSupport::layerAt(std::size_t depth, int width, int height) {
    while (layers_.size() <= depth) {
        layers_.push_back(std::make_unique<Layer>());
        layers_.back()->link = context_.link();
    }
    // Layers are held by pointer, so this reference stays valid while a nested glow grows layers_
    // during drawContent.
    Layer& layer = *layers_[depth];
    // release leaves width and height as they were, so the target is tested too; otherwise a layer
    // whose creation failed would pass as ready at the same size.
    if (layer.width != width || layer.height != height || !layer.target) {
        layer.release();
        layer.target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        layer.composed =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (layer.composed) SDL_SetTextureBlendMode(layer.composed, SDL_BLENDMODE_BLEND);
        layer.width = width;
        layer.height = height;
        if (!layer.target || !layer.composed) {
            log::error(std::string("cannot create a glow layer: ") + SDL_GetError());
            layer.release();
        }
    }
    return layer;
}

void SdlRenderSupport::drawWithGlow(const GlowFilter& filter, const Rectangle& stageBounds,
                                    const std::function<void()>& drawContent) {
    flush();
    // A blur of 4.5 pads by ceil(4.5) + 1 = 6 pixels on each side.
    double padX = std::ceil(std::max(0.0, filter.blurX)) + 1, padY = std::ceil(std::max(0.0, filter.blurY)) + 1;
    SDL_Rect area = pixelRect({stageBounds.x - padX, stageBounds.y - padY, stageBounds.width + 2 * padX,
                               stageBounds.height + 2 * padY});
    if (area.w <= 0 || area.h <= 0 || clipEmpty_) return;
    Layer& layer = layerAt(layerDepth_, area.w, area.h);
    if (!layer.target) {
        drawContent();  // no layer: at least the content shows
        return;
    }

    SDL_Texture* outerTarget = SDL_GetRenderTarget(renderer_);
    Point outerOrigin = origin_;
    // Order matters: the content still queued belongs to the layer, so it is flushed before the
    // target changes, and origin_ returns before applyClip reads it. Both the normal path and the
    // exception path pass through here.
    auto restore = [&] {
        flush();
        SDL_SetRenderTarget(renderer_, outerTarget);
        origin_ = outerOrigin;
        --layerDepth_;
        applyClip();
    };
    SDL_SetRenderTarget(renderer_, layer.target);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Layers are reused between frames, so the old picture is cleared to transparent. Blending is
    // switched back on afterwards because solid triangles depend on it.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // With area at (90, 40), stage point (100, 50) lands on pixel (10, 10) of the layer.
    origin_ = {double(area.x), double(area.y)};
    ++layerDepth_;
    applyClip();
    try {
        drawContent();
    } catch (...) {
        restore();
        throw;
    }
    // Triangles still queued would be missing from the pixels read back, so they go out first;
    // restore waits until the layer has been read as the current target.
    flush();
    Bitmap content = context_.readPixels(0, 0, area.w, area.h);
    restore();
    if (content.isNull()) return;

    Bitmap composed = composeGlow(content, filter);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(layer.composed, nullptr, &pixels, &pitch) != 0) return;
    // SDL_BLENDMODE_BLEND multiplies colour by alpha while drawing, so it needs straight-alpha
    // pixels. Both strides are passed because SDL chooses the texture's pitch.
    copyAsStraightAlpha(composed.data(), composed.stride(), static_cast<std::uint8_t*>(pixels), pitch, area.w, area.h);
    SDL_UnlockTexture(layer.composed);
    // origin_ is the outer one again, so a nested glow lands at its place within the enclosing
    // layer.
    SDL_FRect dest{float(area.x - origin_.x), float(area.y - origin_.y), float(area.w), float(area.h)};
    if (!clipEmpty_) SDL_RenderCopyF(renderer_, layer.composed, nullptr, &dest);
    ++stats_.glows;
    ++stats_.quads;
    stats_.triangles += 2;
    ++stats_.batches;
}

}  // namespace halvane::runtime
