/*
 * Draws a texture over a quad's area, tinted by the corner colours, and shares ownership of that
 * texture.
 */
#include "runtime/display/Image.h"

namespace halvane::runtime {

// The base is initialized before texture_, so the size is read before the pointer is moved.
Image::Image(std::shared_ptr<Texture> texture)
    : Quad(texture ? texture->width() : 0, texture ? texture->height() : 0), texture_(std::move(texture)) {}

void Image::readjustSize() {
    if (texture_) readjustSize(texture_->width(), texture_->height());
}

void Image::dispose() {
    if (texture_) markDisplayChanged();
    texture_.reset();
    Quad::dispose();
}

void Image::draw(RenderSupport& support, const Matrix& toStage, double alpha) {
    // The texture may have been disposed elsewhere while this image still holds it.
    if (!texture_ || texture_->isDisposed()) return;
    support.drawImage(toStage, quadWidth(), quadHeight(), *texture_, vertexColors(), alpha, smoothing_);
}

}  // namespace halvane::runtime
