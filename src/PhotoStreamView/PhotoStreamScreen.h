#pragma once

#include <memory>

namespace halvane {

class Photo;

// What the photo overlay and the comments screen ask of the photo-stream screen that owns them.
// PhotoStreamView implements it; tests of a lone overlay give a small stand-in.
class PhotoStreamScreen {
public:
    // Like and unlike taps since the last usage report.
    static inline int likesCount = 0;

    virtual ~PhotoStreamScreen() = default;

    // The height of the space above the negative; 0 before the screen is laid out.
    virtual int availableSpaceAroundNegative() const = 0;
    // Each is ignored while a zoom or slide runs.
    virtual void showCommentsView(const std::shared_ptr<Photo>& photo) = 0;
    virtual void hideCommentsView() = 0;
    // Scrolls back to the page of the stream itself.
    virtual void scrollToUser() = 0;
};

}  // namespace halvane
