// The play loop itself: its level start, the order of a pass, what carries
// over between levels, and whole levels played by an autopilot.
//
// play() ends only through its ESC path or inside the level-end screens, so a
// single pass is played by holding ESC from the start (it is read at the end
// of a pass) and letting go once the pass has ended; whole levels run in a
// child process that the watching thread ends once it has seen the hand-over.
#include "level_support.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {


// The play state as another thread sees it while the level runs.
int seen(const int &v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }
void set(int &v, int value) { __atomic_store_n(&v, value, __ATOMIC_RELAXED); }

// Plays the first pass of a level; true when it left to the menu.
bool first_pass(int level)
{
    clear_to_color(screen, makecol(255, 255, 255));
    key[KEY_ESC] = 1;
    long before = rests_done();
    // The start pause, the pass's two rests, then the wait for ESC to be let go.
    std::thread player([before] {
        rests_after(before, 1 + LEVEL_RESTS_A_PASS + 1);
        key[KEY_ESC] = 0;
    });
    bool left = false;
    try {
        play(level);
    } catch (...) {
        left = true;
    }
    player.join();
    world_release_input();
    return left;
}

class Play : public ::testing::Test {
protected:
    void SetUp() override { world_fake_assets(); }
};

TEST_F(Play, LevelStartDrawsTheFieldAndTheHintInLevelsTwoAndThree)
{
    const int yellow = makecol(255, 255, 0);
    for (int level = 1; level <= 3; level++) {
        SCOPED_TRACE(level);
        world_reset_state();
        points = 12;
        breaks = 4;
        xx = 100;
        yy = 7;
        EXPECT_TRUE(first_pass(level));
        EXPECT_EQ(stage, level);
        EXPECT_EQ(points, 0);
        EXPECT_EQ(breaks, 0);
        EXPECT_LT(xx, 3);
        EXPECT_EQ(yy, 0);
        EXPECT_EQ(pixel(5, 5), colour_of(DBMP(OBJ_FIELD)));
        EXPECT_EQ(pixel(799, 599), colour_of(DBMP(OBJ_FIELD)));
        EXPECT_EQ(pixel(680, 505), colour_of(DBMP(OBJ_BADGE1 + level - 1)));
        EXPECT_EQ(pixel(653, 236), colour_of(DBMP(OBJ_CLOCK_PANEL)));
        // The hint's yellow ink, solid or blended over the field.
        int hint = 0;
        for (int y = 565; y < 609; y++)
            for (int x = 180; x < 640; x++)
                hint += pixel(x, y) == yellow ||
                        (pixel(x, y) != colour_of(DBMP(OBJ_FIELD)) && getb(pixel(x, y)) < 60 &&
                         getr(pixel(x, y)) > 120 && getg(pixel(x, y)) > 120);
        if (level == 1)
            EXPECT_EQ(hint, 0);
        else
            EXPECT_GT(hint, 200);
        // The score is not drawn at level start.
        EXPECT_EQ(pixel(730, 360), colour_of(DBMP(OBJ_FIELD)));
    }
}

TEST_F(Play, EscHeldFromTheStartActsAfterOneFullPass)
{
    EXPECT_TRUE(first_pass(1));
    EXPECT_EQ(eggy, 126) << "the first egg of the run fell once, at speed 6";
    EXPECT_EQ(pixel(120, 126), colour_of(DBMP(OBJ_EGG)));
    EXPECT_EQ(pixel(301, 466), colour_of(DBMP(OBJ_BASKET)));
    int meter = 0;
    for (int y = 35; y <= 300; y++)
        for (int x = 753; x <= 788; x++)
            meter += pixel(x, y) == makecol(250, 200, 220);
    EXPECT_EQ(meter, 0) << "the break meter is not empty at the start";
}

TEST_F(Play, AHeldSlowsTheEggFromThisPassOn)
{
    key[KEY_A] = 1;
    speed = 9;
    first_pass(1);
    EXPECT_EQ(speed, 2);
    EXPECT_EQ(eggy, 122);
}

TEST_F(Play, TheCatchTestSeesTheBasketAlreadyMoved)
{
    // The egg lands at x 350, y 428: over the basket only once it has moved to 307.
    eggx = 350;
    eggy = 420;
    speed = 8;
    key[KEY_RIGHT] = 1;
    first_pass(1);
    EXPECT_EQ(glovex, 307);
    EXPECT_EQ(win, 1);
    EXPECT_EQ(points, 1);
}

TEST_F(Play, LifeEggAndBirdByLevel)
{
    struct { int level; bool e, falling; int leggy_after, birdx_after; } cases[] = {
        {1, true, false, 120, 550},   // E does nothing in level 1
        {2, true, false, 123, 550},   // called: x drawn from the sequence, one step
        {2, false, false, 120, 550},
        {2, true, true, 303, 550},    // one falling already: E does nothing
        {3, true, false, 123, 545},   // and the bird flies
        {1, false, true, 300, 550},   // a falling one waits in level 1
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.level);
        world_reset_state();
        if (c.falling) {
            lifeegg = 1;
            leggx = 77;
            leggy = 300;
        }
        key[KEY_E] = c.e;
        first_pass(c.level);
        EXPECT_EQ(leggy, c.leggy_after);
        EXPECT_EQ(birdx, c.birdx_after);
        if (c.level > 1 && c.e && !c.falling) {
            EXPECT_EQ(lifeegg, 1);
            EXPECT_GE(leggx, 0);
            EXPECT_LT(leggx, 480);
            EXPECT_EQ(pixel(leggx, 123), colour_of(DBMP(OBJ_LIFE_EGG)));
        } else {
            EXPECT_EQ(leggx, c.falling ? 77 : 100);
        }
    }
}

TEST_F(Play, ALifeEggCallTakesOneValueOfTheSequence)
{
    // In a pass whose egg falls, the call is the only draw.
    sequence m = catch_up();
    key[KEY_E] = 1;
    first_pass(2);
    EXPECT_EQ(leggx, m.next() % 480);
    EXPECT_EQ(game_rand(), m.next());
}

TEST_F(Play, WhatCarriesOverIntoTheNextLevel)
{
    struct {
        const char *what;
        int level, win, birdtouch, eggy;
        int points, breaks, chick, eggy_after;
    } cases[] = {
        {"the 30th egg settles as caught", 2, 1, 0, 440, 0, 0, 205, 120},
        {"a touched 30th egg settles as broken", 1, 1, 1, 440, -1, 1, 0, 120},
        {"a touched egg that fell hatches", 3, 0, 1, 475, 0, 0, 205, 120},
        {"an egg chosen under a lost level falls at its speed", 1, 0, 0, 120, 0, 0, 0, 129},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        world_reset_state();
        win = c.win;
        birdtouch = c.birdtouch;
        eggx = 200;
        eggy = c.eggy;
        speed = 9;
        glovex = 500;
        xpos[3] = 400;
        first_pass(c.level);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(xpos[0], c.chick);
        EXPECT_EQ(xpos[3], 405) << "chicks walk on";
        EXPECT_EQ(glovex, 500) << "the basket stays";
        EXPECT_EQ(eggy, c.eggy_after);
        EXPECT_EQ(birdtouch, 0);
    }
}

// --- whole levels, in a child process ----------------------------------------

// The watching thread's verdict ends the child.
[[noreturn]] void verdict(int code, const char *fmt, int a = 0, int b = 0, int c = 0)
{
    fprintf(stderr, fmt, a, b, c);
    fputc('\n', stderr);
    fflush(stderr);
    _exit(code);
}

// Holds the arrows as a player would, to bring the basket under the egg: in
// the egg's rest of every pass, just before the basket reads them.
unsigned autopilot(unsigned ms)
{
    if (ms == 10) {
        int target = eggx - 12;
        key[KEY_LEFT] = glovex > target + 3;
        key[KEY_RIGHT] = glovex < target - 3;
    }
    return ms;
}

void in_child_folder()
{
    if (chdir(world_tmpdir()) != 0)
        verdict(9, "no temporary folder");
}

void win_level_one()
{
    in_child_folder();
    suctimes = -1;
    on_each_rest(autopilot);
    std::thread([] {
        if (!eventually([] { return seen(points) == WIN_POINTS || seen(breaks) == LOSE_BREAKS; },
                        300000))
            verdict(3, "no end in 5 minutes");
        if (seen(breaks) == LOSE_BREAKS)
            verdict(2, "the autopilot lost the level");
        int x = seen(eggx), y = seen(eggy), caught = seen(win);
        int chicks[CHICK_SLOTS];
        for (int i = 0; i < CHICK_SLOTS; i++)
            chicks[i] = seen(xpos[i]);
        if (!eventually([] { return seen(suctimes) != -1; }))
            verdict(4, "no hand-over after the 30th point");
        if (caught != 1 || seen(win) != 1)
            verdict(5, "the 30th egg is not held caught (win %d then %d)", caught, seen(win));
        if (seen(eggx) != x || seen(eggy) != y)
            verdict(6, "the 30th egg moved before the hand-over");
        for (int i = 0; i < CHICK_SLOTS; i++)
            if (chicks[i] > 0 && seen(xpos[i]) == 0)
                verdict(7, "a slot was freed, so the chicks walked on");
        if (seen(points) != WIN_POINTS || seen(suctimes) < 1)
            verdict(8, "handed over with %d points after %d s", seen(points), seen(suctimes));
        verdict(0, "handed over at 30 with the egg caught at %d,%d after %d s", x, y,
                seen(suctimes));
    }).detach();
    play(1);
    verdict(10, "play returned");
}

void lose_untouched()
{
    in_child_folder();
    std::thread([] {
        int most = 0;
        bool ten = eventually([&most] {
            int b = seen(breaks);
            most = b > most ? b : most;
            return b >= LOSE_BREAKS;
        }, 120000);
        if (!ten)
            verdict(3, "not lost in 2 minutes (%d breaks)", most);
        // The level-failed screen has taken over once it shows its panel.
        if (!eventually([] { return pixel(620, 425) == colour_of(loose); }))
            verdict(7, "no level-failed screen after the 10th break");
        int y = seen(eggy), x = seen(eggx);
        long since = rests_done();
        eventually([&] {
            if (seen(breaks) != LOSE_BREAKS)
                verdict(4, "the breaks went on to %d", seen(breaks));
            if (seen(eggy) != y || seen(eggx) != x)
                verdict(5, "the egg still falls after the 10th break");
            return rests_done() >= since + 30;  // thirty passes of the failed screen
        });
        if (y != 120 || seen(win) != 0)
            verdict(6, "the next egg was not chosen (y %d)", y);
        verdict(0, "lost after 10 breaks with %d points", seen(points));
    }).detach();
    play(1);
    verdict(10, "play returned");
}

void won_and_lost_at_once()
{
    in_child_folder();
    suctimes = -1;
    points = -5;
    std::thread([] {
        eventually([] { return seen(points) == 0; });  // the level has started
        set(points, WIN_POINTS);
        set(breaks, LOSE_BREAKS);
        if (!eventually([] { return seen(suctimes) != -1; }))
            verdict(1, "no win hand-over");
        verdict(0, "the win test comes first");
    }).detach();
    play(3);
    verdict(10, "play returned");
}

TEST(PlayLevel, WonByAPlayerHandsOverAtThirtyBeforeTheEggSettles)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((world_fake_assets(), win_level_one()), ::testing::ExitedWithCode(0),
                "handed over at 30 with the egg caught");
}

TEST(PlayLevel, LeftAloneIsLostAfterExactlyTenBreaks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((world_fake_assets(), lose_untouched()), ::testing::ExitedWithCode(0),
                "lost after 10 breaks");
}

TEST(PlayLevel, TheWinTestComesBeforeTheLoseTest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((world_fake_assets(), won_and_lost_at_once()), ::testing::ExitedWithCode(0),
                "the win test comes first");
}

}  // namespace
