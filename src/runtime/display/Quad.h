#pragma once

#include "runtime/display/DisplayObject.h"

#include <cstdint>

namespace halvane::runtime {

// A rectangle of solid colour from (0, 0) to (width, height), one colour per corner (0xRRGGBB):
// 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
class Quad : public DisplayObject {
public:
    Quad(double width, double height, std::uint32_t color = 0xFFFFFF);

    // The colour of the top-left corner; setting it colours all four.
    std::uint32_t color() const { return colors_[0]; }
    void setColor(std::uint32_t color);
    std::uint32_t vertexColor(int index) const;
    // Throws std::out_of_range for an index outside 0..3.
    void setVertexColor(int index, std::uint32_t color);
    const CornerColors& vertexColors() const { return colors_; }

    // The unscaled size; width() and height() include the scale.
    double quadWidth() const { return width_; }
    double quadHeight() const { return height_; }
    // Changes the size of the quad itself, leaving the scale alone.
    void readjustSize(double width, double height);

    Rectangle transformedBounds(const Matrix& localToTarget) const override;

protected:
    void draw(RenderSupport& support, const Matrix& toStage, double alpha) override;

private:
    double width_;
    double height_;
    CornerColors colors_;
};

}  // namespace halvane::runtime
