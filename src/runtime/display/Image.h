#pragma once

#include "runtime/display/Quad.h"
#include "runtime/textures/Texture.h"

#include <memory>

namespace halvane::runtime {

// A quad showing a texture, tinted by its corner colours (white: no tint). Created at the texture's
// size; setTexture keeps the current size until readjustSize.
class Image : public Quad {
public:
    explicit Image(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // A null texture draws nothing.
    void setTexture(std::shared_ptr<Texture> texture) {
        if (texture_ == texture) return;
        texture_ = std::move(texture);
        markDisplayChanged();
    }
    // Back to the texture's size.
    void readjustSize();
    using Quad::readjustSize;

    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool value) {
        if (smoothing_ == value) return;
        smoothing_ = value;
        markDisplayChanged();
    }

    // Lets go of the texture; its owner (a pool, a repository) keeps it.
    void dispose() override;

protected:
    void draw(RenderSupport& support, const Matrix& toStage, double alpha) override;

private:
    std::shared_ptr<Texture> texture_;
    bool smoothing_ = true;
};

}  // namespace halvane::runtime
