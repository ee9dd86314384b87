#pragma once

#include "graphics/Control.h"

#include <cstdint>

namespace halvane {

// A rectangular outline of solid colour. Its owner sizes it with setExplicitSize, then validates.
class Frame : public Control {
public:
    // The thickness is scaled to the screen and never below 1.
    Frame(int thickness, std::uint32_t color);

    int thickness() const { return thickness_; }
    std::uint32_t color() const { return color_; }

protected:
    void validateSize() override;

private:
    int thickness_;
    std::uint32_t color_;
};

}  // namespace halvane
