#pragma once

#include "graphics/FTELabel.h"
#include "runtime/display/Quad.h"

namespace halvane {

// A text label whose whole rectangle takes touches, not only its glyphs: an invisible quad of its
// size lies beneath the text. Its owner decides whether it is touchable (when the text mentions
// users or tags) and what a touch opens.
class FTELabelWithUsersAndTags : public FTELabel {
public:
    explicit FTELabelWithUsersAndTags(double fontSize = 20, std::string fontName = "Halvane",
                                      std::uint32_t color = 0);

    const std::shared_ptr<runtime::Quad>& background() const { return background_; }

    void dispose() override;

protected:
    void validateSize() override;

private:
    std::shared_ptr<runtime::Quad> background_;
};

}  // namespace halvane
