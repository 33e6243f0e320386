// Moving between screens: the depth of calls over a long evening of play, and
// link areas under a held button.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "drive.h"

// The long run below would spend most of its time in the level's start pause
// and the passes' sleeps; while it runs each is cut to a millisecond. A
// level still takes seconds to lose by itself, so the player's moves come
// first.
static std::atomic<bool> quick_rests{false};

// A result the player wants of the level now playing. The game thread itself
// brings it about, in the basket's pause of a playing pass: after the egg's
// step has counted its break or catch and before the catch test, so no
// read-modify-write of the game's own is lost and the next pass's tests see
// it. An ask is taken once; one never taken means the level ended first.
enum { NO_ASK, ASK_WIN, ASK_LOSE };
static std::atomic<int> asked{NO_ASK};

// How deep the game's calls reach, noted at every rest: every screen rests on
// each of its passes, so a screen left nested below the one now running shows
// in the depth of each rest of it, whatever the machine's speed.
static std::atomic<uintptr_t> deepest{UINTPTR_MAX};

static void note_depth()
{
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here < deepest)
        deepest = here;
}

static unsigned player_in_the_rest(unsigned ms)
{
    note_depth();
    if (ms == 3) {
        switch (asked.exchange(NO_ASK)) {
        case ASK_WIN:
            xx = 100000;  // slower than every row of the full tables: no name asked
            points = WIN_POINTS;
            win = 1;      // the egg in flight counts as caught: no catch adds a point
            break;
        case ASK_LOSE:
            breaks = LOSE_BREAKS;
            break;
        }
    }
    return quick_rests && ms > 1 ? 1 : ms;
}

namespace {

// Screens are told apart by probes that only their own pictures cover. A
// window being drawn over is half old, half new, and a level-end screen's
// first pass still shows the old buffer, so a reading counts only once it
// holds for a few milliseconds.
int shown() { return pixel(790, 10); }
int panel_shown() { return pixel(620, 425); }
int bottom_shown() { return pixel(799, 599); }  // the last row a full picture reaches

bool steady(bool (*pred)())
{
    if (!pred())
        return false;
    pause_ms(3);
    return pred();
}

bool menu_now()
{
    int menu = colour_of_object(OBJ_MENU);
    return shown() == menu && panel_shown() == menu && bottom_shown() == menu;
}

bool picture_now(int object)
{
    return shown() == colour_of_object(object) && bottom_shown() == colour_of_object(object);
}

bool on_menu() { return steady(menu_now); }
bool on_field() { return steady([] { return picture_now(OBJ_FIELD); }); }
bool on_instructions() { return steady([] { return picture_now(OBJ_INSTRUCTIONS); }); }
bool on_credits() { return steady([] { return picture_now(OBJ_CREDITS); }); }
bool on_failed() { return steady([] { return panel_shown() == colour_of(loose); }); }
bool on_complete() { return steady([] { return panel_shown() == colour_of(win234); }); }

[[noreturn]] void give_up(const char *why, int round)
{
    fprintf(stderr, "round %d: %s (the window shows %d, %d; level %d, points %d, breaks %d)\n",
            round, why, shown(), panel_shown(), stage, points, breaks);
    _exit(4);
}

void expect(bool (*pred)(), const char *what, int round)
{
    if (!eventually(pred))
        give_up(what, round);
}

void press(int x, int y)
{
    press_at(x, y, LEVEL_RESTS_A_PASS);
}

void release_all()
{
    mouse_b = 0;
    key[KEY_ENTER] = 0;
    point(0, 599);
}

// A level-end button, pressed where the screen has sampled it, held until
// the screen waits out its release, and let go.
void click_level_button(int x, int y, const char *what, int round)
{
    click_at(x, y);
    expect(on_field, what, round);
    point(0, 599);
}

// Once the ask is taken the next pass hands over, so the screen that follows
// is the one asked for; a level-end screen's first pass shows the buffer as
// the last one left it, so its panel alone says nothing before that.
bool ask_taken() { return asked == NO_ASK; }

void lose(int round)
{
    asked = ASK_LOSE;
    expect(on_failed, "the level-failed screen did not open", round);
    asked = NO_ASK;  // lost by itself first: the failed screen takes no ask
}

void start_by_enter(int round);

void win(int round)
{
    for (int tries = 0; tries < 20; tries++) {
        asked = ASK_WIN;
        expect([] { return ask_taken() || on_failed(); }, "the level went on, neither won nor lost",
               round);
        if (asked.exchange(NO_ASK) == NO_ASK) {
            expect(on_complete, "the level-complete screen did not open", round);
            return;
        }
        // The eggs broke before the ask was taken: the same level again.
        start_by_enter(round);
    }
    give_up("the level was lost by itself time after time", round);
}

// ESC on a screen that leaves to the menu; the menu follows its release.
void escape(int round)
{
    release_all();
    key[KEY_ESC] = 1;
    a_whole_pass(LEVEL_RESTS_A_PASS + 1);
    key[KEY_ESC] = 0;
    expect(on_menu, "ESC did not lead to the menu", round);
}

void start_by_enter(int round)
{
    key[KEY_ENTER] = 1;
    expect(on_field, "ENTER started no level", round);
    key[KEY_ENTER] = 0;
}

void start_by_click(int x, int y, int round)
{
    press(x, y);
    expect(on_field, "the click started no level", round);
    release_all();
}

// One round of play from the menu back to the menu, in one of four ways.
void play_round(int round)
{
    switch (round % 4) {
    case 0:  // ENTER, lose, replay with ENTER, lose, ESC
        start_by_enter(round);
        lose(round);
        start_by_enter(round);
        lose(round);
        escape(round);
        break;
    case 1:  // Play hot spot, win, Next level, win, Replay, lose, Replay, ESC on the field
        start_by_click(400, 500, round);
        win(round);
        click_level_button(200, 360, "Next level started no level", round);
        win(round);
        click_level_button(450, 360, "Replay started no level", round);
        lose(round);
        click_level_button(250, 360, "Replay started no level", round);
        escape(round);
        break;
    case 2:  // instructions' Play, win, ENTER, win, ENTER, win level 3, ESC
        press(46, 410);
        expect(on_instructions, "no instructions", round);
        release_all();
        start_by_click(650, 535, round);
        for (int level = 1; level < LAST_LEVEL; level++) {
            win(round);
            start_by_enter(round);
        }
        win(round);
        escape(round);
        break;
    case 3:  // credits and instructions, each left with ESC
        press(109, 450);
        expect(on_credits, "no credits", round);
        escape(round);
        press(46, 410);
        expect(on_instructions, "no instructions", round);
        escape(round);
        break;
    }
}

void full_tables()
{
    mkdir("txtfiles", 0755);
    for (int level = 1; level <= LAST_LEVEL; level++) {
        std::ofstream out("txtfiles/ovalon" + std::to_string(level) + ".txt");
        for (int row = 0; row < TABLE_ROWS; row++)
            out << "QUICK\t1\n";
    }
}

// Runs the game from its menu on a thread of its own, plays `rounds` rounds
// and writes the deepest stack of each round to `report`; ends the process
// with ESC on the menu.
[[noreturn]] void long_evening(int rounds, const char *report)
{
    world_fake_assets();
    if (chdir(world_tmpdir()) != 0)
        _exit(6);
    full_tables();
    quick_rests = true;
    on_each_rest(player_in_the_rest);
    key[KEY_A] = 1;  // the eggs at their slowest: a level seldom ends before the player's move

    static std::atomic<uintptr_t> base{0};
    std::thread game([] {
        base = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        run_screens();
        _exit(7);  // the menu returned: not a way this run takes
    });

    expect(on_menu, "no menu at the start", 0);
    std::vector<long> depth;
    for (int round = 0; round < rounds; round++) {
        deepest = UINTPTR_MAX;
        play_round(round);
        if (deepest == UINTPTR_MAX)
            give_up("the round rested nowhere", round);
        depth.push_back(long(base - deepest.load()));
    }

    std::ofstream out(report);
    for (long d : depth)
        out << d << "\n";
    out.close();
    key[KEY_ESC] = 1;  // on the menu: the end
    game.join();
    _exit(8);
}

long max_of(const std::vector<long> &v, size_t from, size_t to)
{
    long m = 0;
    for (size_t i = from; i < to && i < v.size(); i++)
        m = std::max(m, v[i]);
    return m;
}

TEST(Navigation, TheStackStaysFlatOverAThousandRoundsOfPlay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int rounds = 1000;
    std::string report = std::string(world_tmpdir()) + "/depth.txt";
    // The child runs this test again from the top: it keeps the parent's report path.
    setenv("OVALON_DEPTH_REPORT", report.c_str(), 0);
    report = getenv("OVALON_DEPTH_REPORT");
    EXPECT_EXIT(long_evening(rounds, report.c_str()), testing::ExitedWithCode(1), "");

    std::vector<long> depth;
    std::ifstream in(report);
    for (long d; in >> d;)
        depth.push_back(d);
    ASSERT_EQ(depth.size(), size_t(rounds));
    // Rounds 100-299 stand for the early evening, well clear of its first
    // rounds, where files are made and glyphs cached.
    long early = max_of(depth, 100, 300), late = max_of(depth, rounds - 200, rounds);
    long all = max_of(depth, 0, rounds);
    std::ostringstream says;
    says << "deepest stack in bytes below the game thread's entry: rounds 100-299 " << early
         << ", the last 200 rounds " << late << ", all " << rounds << " rounds " << all;
    RecordProperty("depth", says.str());
    printf("%s\n", says.str().c_str());
    // Each nested screen costs at least a few dozen bytes; two thousand
    // rounds of nesting would add up to far more than this margin.
    EXPECT_LE(late, early + 1024) << says.str();
    EXPECT_LT(all, 64 * 1024) << says.str();
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        world_release_input();
        point(0, 599);
    }
    void TearDown() override { world_release_input(); }

    static void end_menu(game_thread &game)
    {
        mouse_b = 0;
        press(46, 410);
        ASSERT_TRUE(eventually(on_instructions));
        mouse_b = 0;
        ASSERT_TRUE(game.leave_with_esc());
    }
};

TEST_F(Links, AHeldButtonOpensALinkOnceAndEachNewPressOpensItAgain)
{
    fake_browser browser;
    game_thread game;
    game.start(firstpage);
    ASSERT_TRUE(eventually(on_menu));
    for (int n = 1; n <= 3; n++) {
        press(0, 0);
        ASSERT_TRUE(rests_after(rests_done(), 100));  // a hundred passes
        mouse_b = 0;
        ASSERT_TRUE(a_whole_pass());
        ASSERT_TRUE(browser.calls_reach(n));
        EXPECT_FALSE(browser.calls_reach(n + 1, 200)) << browser.opened();
    }
    end_menu(game);
    EXPECT_EQ(browser.opened(), std::string(games_site()) + "\n" + games_site() + "\n" +
                                    games_site() + "\n");
}

// Released while the level, which never reads the mouse, is running: the
// release still ends the press that opened the link.
TEST_F(Links, AReleaseDuringALevelStillRearmsTheLink)
{
    fake_browser browser;
    {
        point(0, 0);
        mouse_b = 1;
        game_thread game;
        game.start(firstpage);
        ASSERT_TRUE(browser.calls_reach(1));
        ASSERT_TRUE(hold_key_until(KEY_ENTER, on_field));  // the button still held
        mouse_b = 0;
        ASSERT_NE(mouse_callback, nullptr);
        mouse_callback(MOUSE_FLAG_LEFT_UP);  // what Allegro's mouse driver reports
        ASSERT_TRUE(game.leave_with_esc());
    }
    point(0, 0);
    mouse_b = 1;
    game_thread game;
    game.start(firstpage);
    EXPECT_TRUE(browser.calls_reach(2));
    end_menu(game);
}

}  // namespace
