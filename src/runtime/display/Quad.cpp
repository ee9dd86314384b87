/*
 * Draws a rectangle with one colour per corner and reports its bounds. The setters compare with
 * the current values first and call markDisplayChanged only when something differs.
 */
#include "runtime/display/Quad.h"

#include <stdexcept>

namespace halvane::runtime {

Quad::Quad(double width, double height, std::uint32_t color)
    : width_(width), height_(height), colors_{color, color, color, color} {}

void Quad::setColor(std::uint32_t color) {
    // Compares all four corners, since color() reports only the first and the others may differ.
    if (colors_ == decltype(colors_){color, color, color, color}) return;
    colors_.fill(color);
    markDisplayChanged();
}

std::uint32_t Quad::vertexColor(int index) const {
    // Checked before the cast, which would turn a negative index into a huge unsigned one.
    if (index < 0 || index > 3) throw std::out_of_range("A quad has four corners (0 to 3)");
    return colors_[static_cast<std::size_t>(index)];
}

void Quad::setVertexColor(int index, std::uint32_t color) {
    if (index < 0 || index > 3) throw std::out_of_range("A quad has four corners (0 to 3)");
    if (colors_[static_cast<std::size_t>(index)] == color) return;
    colors_[static_cast<std::size_t>(index)] = color;
    markDisplayChanged();
}

void Quad::readjustSize(double width, double height) {
    if (width_ == width && height_ == height) return;
    width_ = width;
    height_ = height;
    markDisplayChanged();
}

// Uses the unscaled size; scale and position come in through the matrix.
Rectangle Quad::transformedBounds(const Matrix& localToTarget) const {
    return localToTarget.transform(Rectangle{0, 0, width_, height_});
}

void Quad::draw(RenderSupport& support, const Matrix& toStage, double alpha) {
    support.drawQuad(toStage, width_, height_, colors_, alpha);
}

}  // namespace halvane::runtime
