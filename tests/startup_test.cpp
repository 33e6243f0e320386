// The state that start-up leaves.
#include <gtest/gtest.h>
#include "world.h"

TEST(Startup, GlobalsStartWithTheirCataloguedValues)
{
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(speed, 6);
    EXPECT_EQ(glovex, 300);
    EXPECT_EQ(glovey, 465);
    EXPECT_EQ(an, 20);
    EXPECT_EQ(pan, 1);
    EXPECT_EQ(xp, 300);
}
