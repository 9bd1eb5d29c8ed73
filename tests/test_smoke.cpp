#include <gtest/gtest.h>

#include "support.h"

TEST(Smoke, VirtualConsoleRunsAndEnds) {
    fresh();
    int code = vcon::run([] { con_exit(7); });
    EXPECT_EQ(code, 7);
}
