#pragma once

#include "PhotoStreamView/CommentControl.h"

namespace halvane {

// The photo overlay's header, and the header of the mentions screen: the picture a square as high
// as the explicit height, the name-and-time line at the bottom, the caption shrunk to fit above it.
// Without a picture the texts take the whole width.
class PhotoOverlayTitle : public CommentControl {
public:
    PhotoOverlayTitle();

    // Also takes over the other control's explicit size.
    void clone(const CommentControl& other) override;

    std::string className() const override { return "PhotoOverlayTitle"; }

protected:
    void validateSize() override;
};

}  // namespace halvane
