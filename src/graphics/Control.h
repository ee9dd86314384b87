#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/EventDispatcher.h"

#include <string_view>

namespace halvane {

// Base of everything the app draws itself. A control creates its children in initialize(), once,
// when it first reaches the stage; lays them out in validateSize(), lazily, just before it is drawn
// (or when its owner calls validate()); and reacts to being shown or hidden in onShow()/onHide().
class Control : public runtime::DisplayObjectContainer {
public:
    static constexpr std::string_view INITIALIZED = "initialzied";

    Control();

    // Creates the children. Called once by the base; overrides call the base first.
    virtual void initialize() {}
    // Marks the layout stale; the stage lays the control out before it is next drawn.
    void invalidateSize() {
        invalidSize_ = true;
        requestValidation();
    }
    // Lays the control out now if its layout is stale and it is initialised and on the stage. An
    // invalidation made by the layout itself is kept: the stage lays the control out again.
    void validate();

    // -1: no size imposed; the control sizes itself from its content or the stage.
    int explicitWidth() const { return explicitWidth_; }
    void setExplicitWidth(int value);
    int explicitHeight() const { return explicitHeight_; }
    void setExplicitHeight(int value);
    void setExplicitSize(int explicitWidth, int explicitHeight);

    bool isInitialized() const { return initialized; }
    bool isSizeInvalid() const { return invalidSize_; }

    // Calls onShow() or onHide() on every assignment, also when the value does not change.
    void setVisible(bool value) override;

    void render(runtime::RenderSupport& support, const runtime::Matrix& parentToStage, double parentAlpha) override;
    void validateForRender() override { validate(); }

protected:
    virtual void validateSize() {}
    virtual void onShow() {}
    virtual void onHide() {}

    bool initialized = false;

private:
    void onFirstAddedToStage();

    bool invalidSize_ = true;
    int explicitWidth_ = -1;
    int explicitHeight_ = -1;
    runtime::Subscription addedToStage_;
};

}  // namespace halvane
