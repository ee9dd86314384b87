#pragma once

#include "graphics/Control.h"

#include <memory>

namespace halvane::runtime {
class Quad;
class Stage;
}  // namespace halvane::runtime

namespace halvane {

class FTELabel;
class Frame;

// A modal "Loading..." box over a darkened screen, shown while the app waits for something the
// user asked for. Its owner shows and hides it as often as needed and disposes it at the end.
class LoadingBox : public Control {
public:
    static constexpr double FONT_SIZE = 22;

    // A box on top of everything on the stage, initialised and hidden.
    static std::shared_ptr<LoadingBox> create(runtime::Stage& stage);

    LoadingBox();

    void initialize() override;
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Takes itself off the stage, then disposes of itself.
    void dispose() override;

    const std::shared_ptr<FTELabel>& label() const { return label_; }
    const std::shared_ptr<Frame>& border() const { return border_; }
    const std::shared_ptr<runtime::Quad>& cover() const { return cover_; }
    const std::shared_ptr<runtime::Quad>& background() const { return background_; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<runtime::Quad> cover_;
    std::shared_ptr<runtime::Quad> background_;
    std::shared_ptr<Frame> border_;
    std::shared_ptr<FTELabel> label_;
};

}  // namespace halvane
