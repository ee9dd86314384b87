#pragma once

#include "app/Constants.h"
#include "runtime/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>

namespace halvane::test {

// A headless stage at the reference height (font sizes unscaled) for laying out labels.
class LabelStage : public testing::Test {
protected:
    void SetUp() override { useStage(480, 800); }
    void TearDown() override { Constants::reset(); }

    void useStage(double width, double height) {
        Constants::initSizeConstants(width, height);
        stage = std::make_shared<runtime::Stage>(width, height);
    }

    // Puts the label on the stage and lays it out.
    template <class T>
    std::shared_ptr<T> shown(std::shared_ptr<T> label) {
        stage->addChild(label);
        label->validate();
        return label;
    }

    std::shared_ptr<runtime::Stage> stage;
};

}  // namespace halvane::test
