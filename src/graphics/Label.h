#pragma once

#include "graphics/Control.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// The common type of the text controls, so that owners can hold any of them alike.
class Label : public Control {
public:
    // Nothing (null) in the base.
    virtual std::optional<std::string> getText() const { return std::nullopt; }
    // Does nothing in the base.
    virtual void setText(std::string_view text) { (void)text; }

    std::string debugText() const override { return getText().value_or(std::string()); }
};

}  // namespace halvane
