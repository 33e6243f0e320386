// The chicks, the bird and the life egg, on a memory screen.
#include "level_support.h"

namespace {

// White is what every test clears to and black is what the game wipes with, so a pixel shows
// whether it was drawn, wiped or left alone.
int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }

// Every test starts on fake assets and an all-white screen, so any black pixel was wiped by the
// call under test.
class Critters : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        clear_to_color(screen, white());
    }
};

// A chick drawn at x covers x..x+49 and rows 425..464, so this middle pixel tells whether it is
// still visible after the whole call.
bool chick_at(int x) { return pixel(x + 25, 445) == colour_of(chicken23); }

TEST_F(Critters, ChicksWalkFiveAPassAndWipeABandToTheRight)
{
    xpos[0] = 200;
    movechicken();
    // The slot moves on by 5, but the chick is drawn where it was before the move: 200, not 205.
    EXPECT_EQ(xpos[0], 205);
    EXPECT_TRUE(chick_at(200));
    EXPECT_EQ(pixel(200, 425), colour_of(chicken23));
    EXPECT_EQ(pixel(249, 464), colour_of(chicken23));
    // The band y 425..474 from x - 5 to the window's right edge.
    EXPECT_EQ(pixel(195, 474), black());
    EXPECT_EQ(pixel(799, 425), black());
    EXPECT_EQ(pixel(250, 470), black());
    // The band starts 5 left of the old place (200 - 5 = 195) and spans rows 425..474, so x 194
    // and rows 424 and 475 stay white.
    EXPECT_EQ(pixel(194, 450), white());
    EXPECT_EQ(pixel(300, 424), white());
    EXPECT_EQ(pixel(300, 475), white());
}

TEST_F(Critters, ChickCases)
{
    // before and after hold the slots' x on entry and on return, with 0 for an empty slot; shown
    // says whether a chick is still visible at its old place once all slots are done, since a
    // later slot's band can cover an earlier chick.
    struct {
        const char *what;
        int before[3];
        int after[3];
        bool shown[3];
    } cases[] = {
        {"0 at 100, 1 at 300: both show", {100, 300}, {105, 305}, {true, true}},
        {"0 at 300, 1 at 100: the later band covers the first", {300, 100}, {305, 105},
         {false, true}},
        {"at 599: drawn and wiped at once", {599}, {604}, {false}},
        {"586 wipes the whole band, earlier chicks too", {100, 586}, {105, 591}, {false, false}},
        {"585 is still seen", {585}, {590}, {true}},
        {"passed 599: freed without a draw", {600, 604, 0}, {0, 0, 0}, {false, false, false}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The slots keep their values between calls, so each case resets them first.
        world_reset_state();
        clear_to_color(screen, white());
        for (int i = 0; i < 3; i++)
            xpos[i] = c.before[i];
        movechicken();
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(xpos[i], c.after[i]) << "slot " << i;
            // Only slots that were live and below 600 were drawn, so only those are checked for
            // visibility.
            if (c.before[i] > 0 && c.before[i] < 600) {
                EXPECT_EQ(chick_at(c.before[i]), c.shown[i]) << "slot " << i;
            }
        }
    }
    // 586..599 blacken y 425..464 from x 0 across.
    world_reset_state();
    clear_to_color(screen, white());
    // 590 is in 586..599, so rows 425..464 turn black from x 0; row 465 is outside that strip and
    // left of this chick's own band, which starts at 585, so it stays white.
    xpos[0] = 590;
    movechicken();
    EXPECT_EQ(pixel(0, 425), black());
    EXPECT_EQ(pixel(0, 464), black());
    EXPECT_EQ(pixel(0, 465), white());
    EXPECT_EQ(pixel(799, 464), black());
    // Freed slots draw nothing on their last call.
    clear_to_color(screen, white());
    // Slot 0 is empty and slot 1 is past 599, so the call frees it without drawing and row 450
    // stays white everywhere.
    xpos[0] = 0;
    xpos[1] = 604;
    movechicken();
    for (int x = 0; x < 800; x += 5)
        ASSERT_EQ(pixel(x, 450), white());
}

TEST_F(Critters, ACaughtEggAtXZeroHatchesNoChick)
{
    // A caught egg at x 0 would hatch into slot 0 with x 0, which counts as empty, so nothing
    // appears near x 0.
    win = 1;
    eggx = 0;
    eggy = 440;
    eggt();
    EXPECT_EQ(xpos[0], 0);
    clear_to_color(screen, white());
    movechicken();
    EXPECT_EQ(pixel(10, 445), white());
}

TEST_F(Critters, BirdPlacesAndJump)
{
    // The bird steps 5 left per pass; only from 50 does it jump back to 550, since 51 goes to 46.
    struct { int from, to; } cases[] = {{550, 545}, {100, 95}, {55, 50}, {51, 46}, {50, 550}};
    for (auto c : cases) {
        world_reset_state();
        clear_to_color(screen, white());
        birdx = c.from;
        movebird();
        EXPECT_EQ(birdx, c.to) << "from " << c.from;
        EXPECT_EQ(pixel(c.to, 200), colour_of(bird4));
        EXPECT_EQ(pixel(c.to + 49, 243), colour_of(bird4));
        EXPECT_EQ(pixel(c.to + 25, 244), white());
        // The old place is wiped, 50 by 44.
        if (c.to < c.from) {
            EXPECT_EQ(pixel(c.from + 49, 200), black());
            EXPECT_EQ(pixel(c.from + 49, 243), black());
            EXPECT_EQ(pixel(c.from + 50, 220), white());
        } else {
            EXPECT_EQ(pixel(c.from, 220), black());
        }
    }
    // From the start of the run its places repeat every 101 passes.
    world_reset_state();
    for (int pass = 1; pass <= 202; pass++) {
        movebird();
        int want = pass % 101 == 0 ? 550 : 550 - 5 * (pass % 101);
        ASSERT_EQ(birdx, want) << "pass " << pass;
    }
}

TEST_F(Critters, BirdBeatsItsWingsFourAndSix)
{
    for (int pass = 1; pass <= 30; pass++) {
        movebird();
        // birdc counts 1..9 and wraps to 0 on the tenth pass; phases 1 to 4 show bird4 and 5 to 10
        // show bird5.
        int phase = (pass - 1) % 10 + 1;
        BITMAP *want = phase <= 4 ? bird4 : bird5;
        ASSERT_EQ(pixel(birdx + 25, 222), colour_of(want)) << "pass " << pass;
        ASSERT_EQ(birdc, phase == 10 ? 0 : phase) << "pass " << pass;
    }
}

TEST_F(Critters, LifeEggFallsThreeAPassAndVanishesAtTheGround)
{
    lifeegg = 1;
    leggx = 200;
    life();
    EXPECT_EQ(leggy, 123);
    EXPECT_EQ(pixel(200, 123), colour_of(DBMP(OBJ_LIFE_EGG)));
    EXPECT_EQ(pixel(200, 85), black());
    EXPECT_EQ(pixel(229, 122), black());
    EXPECT_EQ(pixel(200, 84), white());

    // From 123 in steps of 3 the egg reaches 450 on call 110: 123 + 3 * 109 = 450.
    int steps = 1;
    while (leggy < 450 && steps < 200) {
        life();
        steps++;
    }
    EXPECT_EQ(steps, 110);
    EXPECT_EQ(lifeegg, 1);
    // Non-default breaks and points show that the egg landing costs nothing; the next call only
    // clears it, resets leggy to 120 and wipes its last place.
    breaks = 3;
    points = 4;
    clear_to_color(screen, white());
    life();
    EXPECT_EQ(lifeegg, 0);
    EXPECT_EQ(leggy, 120);
    EXPECT_EQ(pixel(200, 450), black());
    EXPECT_EQ(pixel(229, 487), black());
    EXPECT_EQ(breaks, 3);
    EXPECT_EQ(points, 4);
}

TEST_F(Critters, LifeEggCatchWindow)
{
    // The basket at 300, 465.
    struct { int x, y, lifeegg; bool caught; } cases[] = {
        {276, 429, 1, true}, {275, 429, 1, false}, {344, 429, 1, true}, {345, 429, 1, false},
        {300, 428, 1, true}, {300, 427, 1, false}, {300, 429, 0, false},
    };
    for (auto c : cases) {
        world_reset_state();
        lifeegg = c.lifeegg;
        leggx = c.x;
        leggy = c.y;
        breaks = 3;
        lcheck();
        EXPECT_EQ(breaks, c.caught ? 2 : 3) << c.x << "," << c.y;
        EXPECT_EQ(lifeegg, c.caught ? 0 : c.lifeegg);
        EXPECT_EQ(leggy, c.caught ? 120 : c.y);
    }
}

TEST_F(Critters, CaughtLifeEggRepaintsTheMeter)
{
    // The green bar's rows follow the count after the catch, e.g. 4 gives rows 97..112 across x
    // 753..788; a count of 0 stays 0.
    struct { int before, after, top, bottom; } cases[] = {
        {0, 0, 35, 50}, {1, 1, 50, 65}, {5, 4, 97, 112}, {2, 1, 50, 65}, {10, 9, 174, 189},
    };
    const int green = makecol(120, 250, 120);
    for (auto c : cases) {
        world_reset_state();
        clear_to_color(screen, white());
        lifeegg = 1;
        leggx = 300;
        leggy = 440;
        breaks = c.before;
        lcheck();
        EXPECT_EQ(breaks, c.after) << "from " << c.before;
        for (int x : {753, 788}) {
            EXPECT_EQ(pixel(x, c.top), green) << "from " << c.before;
            EXPECT_EQ(pixel(x, c.bottom), green) << "from " << c.before;
            EXPECT_EQ(pixel(x, c.top - 1), white()) << "from " << c.before;
            EXPECT_EQ(pixel(x, c.bottom + 1), white()) << "from " << c.before;
        }
        EXPECT_EQ(pixel(752, c.top), white());
        EXPECT_EQ(pixel(789, c.top), white());
        EXPECT_EQ(pixel(300, 440), black());  // the egg wiped
    }
}

// The life egg overlaps the bird's place, but neither check sets birdtouch or takes the life egg
// away.
TEST_F(Critters, TheBirdNeverTouchesTheLifeEgg)
{
    stage = 3;
    lifeegg = 1;
    leggx = 200;
    leggy = 190;
    birdx = 205;
    eggx = 600;  // the falling egg far from the bird
    eggy = 400;
    check();
    lcheck();
    EXPECT_EQ(birdtouch, 0);
    EXPECT_EQ(lifeegg, 1);
}

}  // namespace
