/*
 * Draws a rectangular outline as four coloured quads, rebuilt from the explicit size at each
 * validation.
 */
#include "controls/Frame.h"

#include "app/Constants.h"
#include "runtime/display/Quad.h"

#include <algorithm>
#include <memory>

namespace halvane {

Frame::Frame(int thickness, std::uint32_t color)
    : thickness_(std::max(1, Constants::applyScreenSize(thickness))), color_(color) {}

void Frame::validateSize() {
    // Old edges go first, or each validation would add four more.
    removeChildren(0, -1, true);
    if (explicitWidth() < 0 || explicitHeight() < 0) return;  // not sized yet
    const double w = explicitWidth();
    const double h = explicitHeight();
    const double t = thickness_;
    auto edge = [this](double x, double y, double width, double height) {
        auto quad = addChild(std::make_shared<runtime::Quad>(width, height, color_));
        quad->setPosition(x, y);
    };
    edge(0, 0, w, t);
    edge(0, h - t, w, t);
    // The sides run the full height and overlap the top and bottom edges at the corners.
    edge(0, 0, t, h);
    edge(w - t, 0, t, h);
}

}  // namespace halvane
