#pragma once

#include <gtest/gtest.h>

namespace halvane::test {

// Gives every test a fresh app context, and fails the test that leaves a message box open or a
// stage of the boxes alive with something on it: what one test leaves, the next would find.
class AppContextListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;
};

}  // namespace halvane::test
