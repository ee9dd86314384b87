// The unit-test binary: every test starts with a fresh app context.
#include "support/AppContextListener.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new halvane::test::AppContextListener);
    return RUN_ALL_TESTS();
}
