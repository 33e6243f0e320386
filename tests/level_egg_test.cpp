// The falling egg, the basket and the catch test, on a memory screen.
#include "level_support.h"

#include <climits>

namespace {

// The colour each test clears the screen to, so anything the game draws or erases stands out
// against it.
int white() { return makecol(255, 255, 255); }
int meter_colour() { return makecol(250, 200, 220); }

class Egg : public ::testing::Test {
protected:
    // Fake assets are loaded before the clear, and the screen is wiped white. The black erase
    // tiles and the pictures are then the only non-white pixels.
    void SetUp() override
    {
        world_fake_assets();
        clear_to_color(screen, white());
    }
};

// From (120,120) at speed 6, one step puts the egg at y 126. Its picture covers x 120..149, y
// 126..163. A black tile covers x 120..149, y 88..125, and row 87 stays white.
TEST_F(Egg, FallsOneStepAndWipesItsTrail)
{
    // The first egg of the run, as start-up leaves it.
    EXPECT_EQ(eggx, 120);
    EXPECT_EQ(eggy, 120);
    EXPECT_EQ(speed, 6);
    // One step of the egg: move, erase, draw.
    eggt();
    EXPECT_EQ(eggy, 126);
    EXPECT_EQ(pixel(120, 126), colour_of(DBMP(OBJ_EGG)));
    EXPECT_EQ(pixel(149, 163), colour_of(DBMP(OBJ_EGG)));
    EXPECT_EQ(pixel(120, 88), makecol(0, 0, 0));   // the erase tile above it
    EXPECT_EQ(pixel(149, 125), makecol(0, 0, 0));
    EXPECT_EQ(pixel(120, 87), white());
}

// The touched picture appears only when stage is 3 and birdtouch is 1. In every case the fall
// leaves birdtouch as it was.
TEST_F(Egg, TouchedEggLooksTouchedOnlyInLevelThree)
{
    struct { int stage, birdtouch, object; } cases[] = {
        {3, 1, OBJ_TOUCHED_EGG}, {3, 0, OBJ_EGG}, {2, 1, OBJ_EGG}, {1, 1, OBJ_EGG},
    };
    for (auto c : cases) {
        world_reset_state();
        stage = c.stage;
        birdtouch = c.birdtouch;
        eggt();
        // (130,140) lies inside the picture drawn at (120,126).
        EXPECT_EQ(pixel(130, 140), colour_of(DBMP(c.object))) << "stage " << c.stage;
        EXPECT_EQ(birdtouch, c.birdtouch) << "a falling egg keeps its touch";
    }
}

// An egg at y 469 still falls by its speed, reaching 473. From 470 onward it settles instead, and
// the next egg starts at y 120.
TEST_F(Egg, FallsWhileAtMost469AndIsSettledBelow)
{
    struct { int y, after; } cases[] = {{469, 473}, {470, 120}, {500, 120}};
    for (auto c : cases) {
        world_reset_state();
        eggy = c.y;
        speed = 4;
        eggt();
        EXPECT_EQ(eggy, c.after) << "from y " << c.y;
    }
}

// Settling with win and no touch keeps the score and places a chick. Without win, it costs a point
// and a break and leaves an omelette. In stage 3 a touch swaps these two outcomes. Outside stage 3
// a touch is ignored. Every ending clears birdtouch and win.
TEST_F(Egg, HowAnEggEnds)
{
    struct {
        const char *what;
        int stage, win, birdtouch;
        int points, breaks, chick;  // expected after settling from 5 points and 2 breaks
        bool omelette;
    } cases[] = {
        {"caught", 1, 1, 0, 5, 2, 200, false},
        {"fallen", 1, 0, 0, 4, 3, 0, true},
        {"touched, then caught", 3, 1, 1, 4, 3, 0, true},
        {"touched, then fallen", 3, 0, 1, 5, 2, 200, false},
        {"touched in level 3, settled in level 1", 1, 0, 1, 5, 2, 200, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        world_reset_state();
        clear_to_color(screen, white());
        stage = c.stage;
        win = c.win;
        birdtouch = c.birdtouch;
        points = 5;
        breaks = 2;
        eggx = 200;
        // A caught egg is set at 440, above the 470 line, and still settles, so win alone ends its
        // fall. A missed egg is set past 469.
        eggy = c.win ? 440 : 472;
        // The old y is kept because settling resets eggy to 120, while the drawings are checked at
        // the egg's last place.
        int y = eggy;
        eggt();
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(xpos[0], c.chick);
        EXPECT_EQ(birdtouch, 0);
        EXPECT_EQ(win, 0);
        EXPECT_EQ(eggy, 120) << "the next egg is chosen, not drawn";
        // Steps of 3 cannot skip a 30-pixel-wide egg drawn anywhere on row 123.
        for (int x = 0; x < 800; x += 3)
            ASSERT_NE(pixel(x, 123), colour_of(DBMP(OBJ_EGG)));
        // The omelette path paints a black band from y 465 to 520 over x 0..250. It draws the
        // omelette 50 rows below the egg's last y, then repaints the meter and the score.
        if (c.omelette) {
            // The black band over the egg's last picture, the omelette, the meter, the score.
            EXPECT_EQ(pixel(0, 465), makecol(0, 0, 0));
            EXPECT_EQ(pixel(250, 520), makecol(0, 0, 0));
            EXPECT_EQ(pixel(251, 500), white());
            EXPECT_EQ(pixel(250, 521), white());
            EXPECT_EQ(pixel(200, y + 50), colour_of(omelet));
            EXPECT_EQ(pixel(770, 35), meter_colour());
            EXPECT_EQ(pixel(725, 349), makecol(0, 0, 0));
        } else {
            // The erase tile over the egg, nothing else.
            EXPECT_EQ(pixel(200, y), makecol(0, 0, 0));
            EXPECT_EQ(pixel(229, y + 37), makecol(0, 0, 0));
            EXPECT_EQ(pixel(230, y), white());
            EXPECT_EQ(pixel(0, 500), white());
            EXPECT_EQ(pixel(770, 35), white());
            EXPECT_EQ(pixel(725, 349), white());
        }
    }
}

// A break at score 0 takes it to -1. The score has no floor.
TEST_F(Egg, ABreakAtScoreZeroMakesItMinusOne)
{
    eggy = 480;
    eggt();
    EXPECT_EQ(points, -1);
    EXPECT_EQ(breaks, 1);
}

// A caught egg writes eggx into the first slot holding 0 or less. With all ten slots taken,
// nothing changes. An egg caught at x 0 writes 0, so the slot still reads as free.
TEST_F(Egg, ChickSlotsFillInOrderAndNotBeyondTen)
{
    struct { int before[CHICK_SLOTS]; int eggx; int after[CHICK_SLOTS]; } cases[] = {
        {{0}, 200, {200}},
        {{50, 0, 70}, 200, {50, 200, 70}},
        {{50, -3, 0}, 200, {50, 200, 0}},             // 0 or less is free
        {{0}, 0, {0}},                                 // caught at x 0: no chick walks
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 200, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (auto &c : cases) {
        world_reset_state();
        for (int i = 0; i < CHICK_SLOTS; i++)
            xpos[i] = c.before[i];
        // win is already set here, as check() leaves it after a catch.
        win = 1;
        eggx = c.eggx;
        eggy = 440;
        points = 3;
        eggt();
        EXPECT_EQ(points, 3) << "the catch counted at the catch, not here";
        for (int i = 0; i < CHICK_SLOTS; i++)
            EXPECT_EQ(xpos[i], c.after[i]) << "slot " << i << ", egg at " << c.eggx;
    }
}

// After n+1 breaks, columns 753..788 are filled from y 35 down to rows[n]. For one break that is
// 35..50, and for ten it is 35..190. Columns 752 and 789 and row 34 stay white.
TEST_F(Egg, BreakMeterBottomRows)
{
    const int rows[] = {50, 66, 81, 97, 112, 128, 143, 159, 174, 190};
    for (int n = 0; n < 10; n++) {
        world_reset_state();
        clear_to_color(screen, white());
        breaks = n;
        // y 470 with win 0 settles as a break.
        eggy = 470;
        eggt();
        ASSERT_EQ(breaks, n + 1);
        for (int x : {753, 770, 788}) {
            EXPECT_EQ(pixel(x, 35), meter_colour());
            EXPECT_EQ(pixel(x, rows[n]), meter_colour()) << n + 1 << " breaks";
            EXPECT_EQ(pixel(x, rows[n] + 1), white()) << n + 1 << " breaks";
        }
        EXPECT_EQ(pixel(752, 40), white());
        EXPECT_EQ(pixel(789, 40), white());
        EXPECT_EQ(pixel(770, 34), white());
    }
}

// catch_up recovers the generator's state so the test can predict each draw. Level 1 uses its
// first value as speed, first%3+3, giving 3..5. Level 2 discards it and takes a second value for
// speed %8+3, giving 3..10. Level 3 does the same with %5+4, giving 4..8. One more value gives
// eggx %570.
TEST_F(Egg, EachNewEggDrawsTwoValuesInLevelOneAndThreeInLevelsTwoAndThree)
{
    for (int level = 1; level <= 3; level++) {
        for (int round = 0; round < 20; round++) {
            world_reset_state();
            stage = level;
            eggy = 470;
            sequence m = catch_up();
            eggt();
            int first = m.next() % 3 + 3;
            int want_speed = level == 1 ? first
                             : level == 2 ? m.next() % 8 + 3 : m.next() % 5 + 4;
            int want_x = m.next() % 570;
            ASSERT_EQ(speed, want_speed) << "level " << level;
            ASSERT_EQ(eggx, want_x) << "level " << level;
            // The next game value must match the prediction, which proves no extra value was
            // drawn.
            ASSERT_EQ(game_rand(), m.next()) << "level " << level << " drew more values";
            int lo = level == 3 ? 4 : 3, hi = level == 1 ? 5 : level == 2 ? 10 : 8;
            ASSERT_GE(speed, lo);
            ASSERT_LE(speed, hi);
        }
    }
}

// A catch needs win 0, eggy at least 428, and eggx within glovex-19..glovex+44. For glovex 300
// that range is 281..344. A catch adds one point, sets win and redraws the score.
TEST_F(Egg, CatchWindow)
{
    struct { int glovex, eggx, eggy, win; bool caught; } cases[] = {
        {300, 281, 428, 0, true},   // glovex - 19
        {300, 280, 440, 0, false},
        {300, 344, 428, 0, true},   // glovex + 44
        {300, 345, 440, 0, false},
        {300, 300, 427, 0, false},  // y 428 is the first row that counts
        {300, 300, 476, 0, true},   // no limit further down
        {-1, 0, 450, 0, true},
        {552, 569, 450, 0, true},
        {300, 300, 450, 1, false},  // already caught: not counted twice
    };
    for (auto c : cases) {
        world_reset_state();
        clear_to_color(screen, white());
        glovex = c.glovex;
        eggx = c.eggx;
        eggy = c.eggy;
        win = c.win;
        points = 7;
        check();
        EXPECT_EQ(points, c.caught ? 8 : 7) << c.glovex << " " << c.eggx << " " << c.eggy;
        EXPECT_EQ(win, c.caught || c.win ? 1 : 0);
        // The score is redrawn at a catch.
        EXPECT_EQ(pixel(725, 349) == white(), !c.caught);
    }
}

TEST_F(Egg, BirdTouchInLevelThreeOnly)
{
    // The bird is at (birdx, 200).
    struct { int stage, birdx, eggx, eggy, win; bool touched; } cases[] = {
        {3, 186, 200, 200, 0, true},   // eggx - 14
        {3, 185, 200, 200, 0, false},
        {3, 239, 200, 200, 0, true},   // eggx + 39
        {3, 240, 200, 200, 0, false},
        {3, 200, 200, 163, 0, true},
        {3, 200, 200, 162, 0, false},
        {3, 200, 200, 239, 0, true},
        {3, 200, 200, 240, 0, false},
        {3, 200, 200, 200, 1, true},   // whatever win is
        {2, 200, 200, 200, 0, false},
        {1, 200, 200, 200, 0, false},
    };
    for (auto c : cases) {
        world_reset_state();
        stage = c.stage;
        birdx = c.birdx;
        eggx = c.eggx;
        eggy = c.eggy;
        win = c.win;
        glovex = 0;
        check();
        EXPECT_EQ(birdtouch, c.touched ? 1 : 0)
            << "stage " << c.stage << " bird " << c.birdx << " egg " << c.eggx << "," << c.eggy;
    }
}

// The basket is drawn at its old x inside a black box, then moved 7 per key, staying within
// -1..552. With both keys held, 300 stays 300, -1 becomes 6 and 552 stays 552.
TEST_F(Egg, BasketIsDrawnWhereItIsThenMoves)
{
    struct { int from; bool left, right; int to; } cases[] = {
        {300, false, false, 300}, {300, true, false, 293}, {300, false, true, 307},
        {6, true, false, -1}, {-1, true, false, -1},
        {545, false, true, 552}, {552, false, true, 552},
        {300, true, true, 300}, {-1, true, true, 6}, {552, true, true, 552},
    };
    for (auto c : cases) {
        world_reset_state();
        clear_to_color(screen, white());
        glovex = c.from;
        key[KEY_LEFT] = c.left;
        key[KEY_RIGHT] = c.right;
        moveboxer();
        // Keys are released so a held arrow cannot leak into the next case.
        world_release_input();
        EXPECT_EQ(glovex, c.to) << "from " << c.from << (c.left ? " left" : "")
                                << (c.right ? " right" : "");
        int basket = colour_of(DBMP(OBJ_BASKET));
        EXPECT_EQ(pixel(c.from + 1, 466), basket);
        // The black box x glovex - 20 .. glovex + 60, y 400 .. 515 around it.
        int left = c.from - 20 < 0 ? 0 : c.from - 20;
        EXPECT_EQ(pixel(left, 400), makecol(0, 0, 0));
        EXPECT_EQ(pixel(c.from + 60, 400), makecol(0, 0, 0));
        // The left-side checks run only when the box's edge and the pixel beyond it are both on
        // screen.
        if (c.from - 21 >= 0) {
            EXPECT_EQ(pixel(c.from - 20, 515), makecol(0, 0, 0));
            EXPECT_EQ(pixel(c.from - 21, 450), white());
        }
        EXPECT_EQ(pixel(c.from + 61, 450), white());
        EXPECT_EQ(pixel(c.from + 30, 399), white());
        EXPECT_EQ(pixel(c.from + 30, 516), white());
    }
}

}  // namespace
