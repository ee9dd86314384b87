#pragma once

#include "controls/ImageButton.h"

#include <string_view>

namespace halvane {

// The play button over a video in a large photo cell. The photo-stream screen recognises a tap on
// it by the name of its image.
class PlayVideoButton : public ImageButton {
public:
    static constexpr std::string_view IMAGE_NAME = "playVideoButton";

    PlayVideoButton();
    void initialize() override;

    std::string className() const override { return "PlayVideoButton"; }
};

}  // namespace halvane
