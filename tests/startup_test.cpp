// The state that start-up leaves, loaded from the real staged assets.
#include <gtest/gtest.h>
#include "world.h"

TEST(Startup, GlobalsStartWithTheirCataloguedValues)
{
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(speed, 6);
    EXPECT_EQ(glovex, 300);
    EXPECT_EQ(glovey, 465);
    EXPECT_EQ(eggx, 120);
    EXPECT_EQ(eggy, 120);
    EXPECT_EQ(leggx, 100);
    EXPECT_EQ(leggy, 120);
    EXPECT_EQ(birdx, 550);
    EXPECT_EQ(birdy, 200);
    EXPECT_EQ(an, 20);
    EXPECT_EQ(pan, 1);
    EXPECT_EQ(xp, 300);
    EXPECT_STREQ(name1, "");
}

TEST(Startup, LoaderLeavesABlackWindowABlackEraseTileAndNoChicks)
{
    world_init();
    clear_to_color(screen, makecol(255, 255, 255));
    for (int &x : xpos)
        x = 123;
    ASSERT_TRUE(world_real_assets()) << "the staged assets are missing: build the assets target";

    const int black = makecol(0, 0, 0);
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 7)
            ASSERT_EQ(pixel(x, y), black) << "window pixel " << x << "," << y;

    ASSERT_EQ(blank->w, 30);
    ASSERT_EQ(blank->h, 38);
    for (int y = 0; y < 38; y++)
        for (int x = 0; x < 30; x++)
            ASSERT_EQ(getpixel(blank, x, y), black);

    EXPECT_EQ(alfont_get_font_height(myfont), 30);
    for (int x : xpos)
        EXPECT_EQ(x, 0);
    EXPECT_EQ(buffer->w, 800);
    EXPECT_EQ(buffer->h, 600);
    for (int d = 0; d < 10; d++)
        EXPECT_NE(tim[d], nullptr);
}
