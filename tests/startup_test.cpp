// The state that start-up leaves, loaded from the real staged assets.
#include <gtest/gtest.h>
#include "world.h"

#include <cstring>

// Other tests in this process change the globals, so the starting values are
// read in a freshly started copy of the test program.
static int starting_values_wrong()
{
    // Each row pairs a global's current value with its catalogued starting value. name1 is checked
    // by its length, so any non-empty string fails.
    const struct { const char *name; int have, want; } rows[] = {
        {"stage", stage, 1}, {"speed", speed, 6}, {"glovex", glovex, 300},
        {"glovey", glovey, 465}, {"eggx", eggx, 120}, {"eggy", eggy, 120},
        {"leggx", leggx, 100}, {"leggy", leggy, 120}, {"birdx", birdx, 550},
        {"birdy", birdy, 200}, {"an", an, 20}, {"pan", pan, CENTRE_PAN}, {"xp", xp, 300},
        {"points", points, 0}, {"breaks", breaks, 0}, {"lifeegg", lifeegg, 0},
        {"win", win, 0}, {"birdtouch", birdtouch, 0}, {"birdc", birdc, 0},
        {"name1 length", (int)strlen(name1), 0}, {"xx", xx.load(), 0}, {"yy", yy.load(), 0},
    };
    // The mismatch count over the 22 rows becomes the child's exit status, so zero means every
    // global matched, and each mismatch is printed to name the global.
    int wrong = 0;
    for (const auto &r : rows)
        if (r.have != r.want) {
            fprintf(stderr, "%s is %d, want %d\n", r.name, r.have, r.want);
            wrong++;
        }
    return wrong;
}

TEST(Startup, GlobalsStartWithTheirCataloguedValues)
{
    // The threadsafe style starts the child by running the test binary again, so the child's
    // globals hold their starting values, not the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(starting_values_wrong()), testing::ExitedWithCode(0), "");
}

TEST(Startup, LoaderLeavesABlackWindowABlackEraseTileAndNoChicks)
{
    world_init();
    // White paint and 123 in every xpos entry go in before loading, so the checks below pass only
    // if the loader itself blackens the window and zeroes xpos.
    clear_to_color(screen, makecol(255, 255, 255));
    for (int &x : xpos)
        x = 123;
    ASSERT_TRUE(world_real_assets()) << "the staged assets are missing: build the assets target";

    const int black = makecol(0, 0, 0);
    // Every seventh pixel in each direction is sampled, which gives 115 columns by 86 rows of the
    // 800x600 window.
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
