/*
 * A trivial check that passes once the test program compiles, links and runs.
 */
#include <gtest/gtest.h>
TEST(PlatformSmoke, Builds) { EXPECT_EQ(1 + 1, 2); }
