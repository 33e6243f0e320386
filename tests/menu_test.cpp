// The main menu, the instructions and the credits screens, driven through
// Allegro's own key and mouse state with stand-in pictures.
#include <gtest/gtest.h>

#include "drive.h"

#include <algorithm>

namespace {

// outcome_names is indexed by these values, so both lists must keep the same order.
enum outcome { NOTHING, INSTRUCTIONS, CREDITS, BEST_TIMES, LEVEL, GAMES_LINK, COMPANY_LINK, BACK };

const char *const outcome_names[] = {"nothing", "instructions", "credits", "best times",
                                     "level 1", "games link", "company link", "back"};

// The full-screen picture the window shows now, told by its top-right corner.
int shown()
{
    return pixel(790, 10);
}

// Outcomes that stay on the menu (nothing, either link, back) map to the menu's own picture.
int picture_of(outcome o)
{
    switch (o) {
    case INSTRUCTIONS: return colour_of_object(OBJ_INSTRUCTIONS);
    case CREDITS: return colour_of_object(OBJ_CREDITS);
    case BEST_TIMES: return colour_of_object(OBJ_BEST_TIMES);
    case LEVEL: return colour_of_object(OBJ_FIELD);
    default: return colour_of_object(OBJ_MENU);
    }
}

bool shows(outcome o)
{
    return eventually([o] { return shown() == picture_of(o); });
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        fresh();
    }

    static void fresh() { fresh_screens(790, 590); }  // on no hot spot of any of these screens
    void TearDown() override { world_release_input(); }

    // Leaves the menu for the instructions screen and ends that with ESC,
    // the one way a menu ends in-process.
    static void end_menu(game_thread &game)
    {
        // The button is let go first so the press at the Instructions hot spot is a fresh press.
        mouse_b = 0;
        ASSERT_TRUE(press_at(46, 410));
        ASSERT_TRUE(shows(INSTRUCTIONS));
        mouse_b = 0;
        ASSERT_TRUE(game.leave_with_esc());
        EXPECT_EQ(game.kind, TO_MENU);
    }
};

// ESC on the play field, held until the level waits out its release.
void leave_level(game_thread &game)
{
    ASSERT_TRUE(game.leave_with_esc());
    EXPECT_EQ(game.kind, TO_MENU);
}

using Menu = Screens;
using Instructions = Screens;
using Credits = Screens;

TEST_F(Menu, EscHeldOrTheExitHotSpotEndsTheProgramWithStatusOne)
{
    // The threadsafe style re-runs the test in the child, which matters here because earlier tests
    // leave game threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct { int x, y, button, esc; } cases[] = {
        {790, 590, 0, 1},  // ESC held on entry
        {142, 523, 1, 0},  // Exit, top-left corner
        {264, 566, 1, 0},  // Exit, bottom-right corner
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " esc " << c.esc);
        // firstpage must end the process with status 1; if it returns instead, _exit(5) gives a
        // status the check rejects.
        EXPECT_EXIT(
            {
                point(c.x, c.y);
                mouse_b = c.button;
                key[KEY_ESC] = c.esc;
                firstpage();
                _exit(5);
            },
            testing::ExitedWithCode(1), "");
    }
}

TEST_F(Menu, EnterHeldWithEscStartsLevelOneBeforeTheMenuDrawsAnything)
{
    // With ENTER and ESC both held at entry, ENTER wins: a level starts rather than the program
    // ending.
    key[KEY_ENTER] = 1;
    key[KEY_ESC] = 1;
    game_thread game;
    game.start(firstpage);
    ASSERT_TRUE(shows(LEVEL));
    // A black buffer centre is taken to show the menu drew nothing before the level began.
    EXPECT_EQ(getpixel(buffer, 400, 300), makecol(0, 0, 0)) << "the menu drew";
    key[KEY_ENTER] = 0;
    leave_level(game);
}

TEST_F(Menu, HotSpotsActOnlyWhileTheButtonIsDownAndOnlyInsideTheirEdges)
{
    fake_browser browser;
    // Each hot spot is tried at its corners and one pixel past an edge. Instructions spans x
    // 46–264 and y 410–423, so (45,410), (265,415) and (46,424) do nothing, and neither does
    // (46,410) with the button up. Credits starts at x 109, Best times at x 68, the games link
    // covers (0,0)–(267,42) and Play covers (287,430)–(566,561).
    struct { int x, y, button; outcome expect; } cases[] = {
        {45, 410, 1, NOTHING},        {46, 410, 1, INSTRUCTIONS}, {264, 423, 1, INSTRUCTIONS},
        {265, 415, 1, NOTHING},       {46, 424, 1, NOTHING},      {46, 410, 0, NOTHING},
        {109, 447, 1, CREDITS},       {108, 450, 1, NOTHING},     {264, 470, 1, CREDITS},
        {68, 499, 1, BEST_TIMES},     {67, 505, 1, NOTHING},      {0, 0, 1, GAMES_LINK},
        {267, 42, 1, GAMES_LINK},     {268, 42, 1, NOTHING},      {100, 43, 1, NOTHING},
        {287, 430, 1, LEVEL},         {566, 561, 1, LEVEL},       {286, 500, 1, NOTHING},
        {567, 561, 1, NOTHING},       {400, 500, 0, NOTHING},
    };
    // links counts the browser calls expected so far; each games-link case must raise it by
    // exactly one.
    int links = 0;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " button " << c.button << ": "
                                        << outcome_names[c.expect]);
        fresh();
        point(c.x, c.y);
        mouse_b = c.button;
        game_thread game;
        game.start(firstpage);
        switch (c.expect) {
        case NOTHING:
            // A whole pass with nothing happening must leave the menu showing and the thread
            // running; end_menu then stops it.
            ASSERT_TRUE(a_whole_pass());
            EXPECT_EQ(shown(), picture_of(NOTHING));
            EXPECT_FALSE(game.done);
            end_menu(game);
            break;
        case GAMES_LINK:
            // The link opens without leaving the menu, so the menu still has to be ended.
            EXPECT_TRUE(browser.calls_reach(++links));
            end_menu(game);
            break;
        case LEVEL:
            ASSERT_TRUE(shows(LEVEL));
            mouse_b = 0;
            leave_level(game);
            break;
        // Instructions, credits and best times each lead to a new menu on ESC.
        default:
            ASSERT_TRUE(shows(c.expect));
            mouse_b = 0;
            ASSERT_TRUE(game.leave_with_esc());
            EXPECT_EQ(game.kind, TO_MENU);
        }
    }
    // No further call within 100 ms after all cases: each games-link press opened the link once
    // and no other case opened it.
    EXPECT_FALSE(browser.calls_reach(links + 1, 100)) << browser.opened();
}

TEST_F(Instructions, TheWindowLagsOnePassBehindTheBuffer)
{
    // The menu's picture is in the buffer when the menu opens this screen.
    draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
    // (600,480) is Back's top-left corner, so Back acts on the first pass and show_instruction
    // returns on this thread.
    point(600, 480);
    mouse_b = 1;  // Back, acting on the first pass
    show_instruction();
    // The window still shows the menu from the buffer, while the buffer already holds the
    // instructions with Back hovered and Play plain.
    EXPECT_EQ(shown(), picture_of(NOTHING)) << "the first pass shows the menu again";
    EXPECT_EQ(getpixel(buffer, 790, 10), picture_of(INSTRUCTIONS));
    EXPECT_EQ(getpixel(buffer, 690, 495), colour_of_object(OBJ_BACK_HOVER));
    EXPECT_EQ(getpixel(buffer, 690, 540), colour_of_object(OBJ_PLAY));
}

TEST_F(Instructions, BackAndPlayActInsideTheirEdgesAndNothingBetweenThem)
{
    // Back spans x 600–782, y 480–509 and Play x 600–782, y 525–554; rows 510–524 between them,
    // and the menu's Instructions spot (46,410), do nothing.
    struct { int x, y; outcome expect; } cases[] = {
        {600, 480, BACK},    {782, 509, BACK},    {599, 490, NOTHING}, {783, 509, NOTHING},
        {600, 510, NOTHING}, {700, 524, NOTHING}, {600, 525, LEVEL},   {782, 554, LEVEL},
        {700, 555, NOTHING}, {46, 410, NOTHING},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << ": " << outcome_names[c.expect]);
        fresh();
        draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
        point(c.x, c.y);
        mouse_b = 1;
        game_thread game;
        game.start(show_instruction);
        if (c.expect == BACK) {
            ASSERT_TRUE(game.ended());
            EXPECT_EQ(game.kind, -1) << "Back returns to the menu below, no new menu";
            continue;
        }
        if (c.expect == LEVEL) {
            ASSERT_TRUE(shows(LEVEL));
            mouse_b = 0;
            leave_level(game);
            continue;
        }
        ASSERT_TRUE(shows(INSTRUCTIONS));
        // With the button down outside both buttons, a whole pass must leave the screen running.
        ASSERT_TRUE(a_whole_pass());
        EXPECT_FALSE(game.done);
        // Neither button is drawn hovered for a sample outside both.
        EXPECT_EQ(pixel(690, 495), colour_of_object(OBJ_BACK));
        EXPECT_EQ(pixel(690, 540), colour_of_object(OBJ_PLAY));
        mouse_b = 0;
        ASSERT_TRUE(game.leave_with_esc());
    }
}

// ESC stops both screens with nothing drawn until it is let go, and then
// leads to a new menu rather than to the end of the program.
TEST_F(Screens, EscWaitsForItsReleaseThenLeavesToTheMenuAndOtherKeysDoNothing)
{
    struct { void (*screen)(); outcome picture; } cases[] = {
        {show_instruction, INSTRUCTIONS},
        {show_credits, CREDITS},
    };
    for (auto c : cases) {
        SCOPED_TRACE(outcome_names[c.picture]);
        fresh();
        point(300, 300);
        game_thread game;
        game.start(c.screen);
        ASSERT_TRUE(shows(c.picture));
        // ENTER and SPACE held for a whole pass must neither start a level nor change the picture.
        key[KEY_ENTER] = 1;
        key[KEY_SPACE] = 1;
        ASSERT_TRUE(a_whole_pass());
        EXPECT_EQ(shown(), picture_of(c.picture)) << "ENTER started something";
        key[KEY_ENTER] = 0;
        key[KEY_SPACE] = 0;

        key[KEY_ESC] = 1;
        ASSERT_TRUE(a_whole_pass());  // now waiting out the release
        // The window is copied while ESC is held; after the pointer moves and another pass runs,
        // every sampled pixel must be unchanged, so nothing, the pointer included, is drawn while
        // ESC waits for its release.
        BITMAP *before = create_bitmap(800, 600);
        blit(screen, before, 0, 0, 0, 0, 800, 600);
        point(500, 200);  // a pointer that moved would show
        ASSERT_TRUE(a_whole_pass());
        EXPECT_FALSE(game.done);
        // Every third pixel each way is compared: 267 columns by 200 rows.
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 800; x += 3)
                if (getpixel(before, x, y) != pixel(x, y)) {
                    ADD_FAILURE() << "the window changed at " << x << "," << y;
                    // Setting y to 600 and breaking leaves both loops at the first difference, so
                    // only one failure is reported.
                    y = 600;
                    break;
                }
        destroy_bitmap(before);
        key[KEY_ESC] = 0;
        ASSERT_TRUE(game.ended());
        EXPECT_EQ(game.kind, TO_MENU);
    }
}

TEST_F(Credits, BackOnTheFirstPassReturnsBeforeAnythingReachesTheWindow)
{
    // (588,517) is the top-left corner of the credits' Back button.
    point(588, 517);
    mouse_b = 1;
    show_credits();
    // Back acts before the first blit, so the window stays black while the buffer already holds
    // the credits with Back hovered.
    EXPECT_EQ(shown(), makecol(0, 0, 0));
    EXPECT_EQ(getpixel(buffer, 790, 10), picture_of(CREDITS));
    EXPECT_EQ(getpixel(buffer, 700, 530), colour_of_object(OBJ_BACK_HOVER));
}

TEST_F(Credits, BackAndTheTwoLinksActInsideTheirEdges)
{
    fake_browser browser;
    // Back spans x 588–770, y 517–546; the games link x 11–216, y 15–25; the company link x
    // 17–351, y 548–567; each edge is tried one pixel past it.
    struct { int x, y; outcome expect; } cases[] = {
        {588, 517, BACK},         {770, 546, BACK},         {771, 546, NOTHING},
        {587, 530, NOTHING},      {11, 15, GAMES_LINK},     {216, 25, GAMES_LINK},
        {10, 15, NOTHING},        {217, 25, NOTHING},       {100, 26, NOTHING},
        {17, 548, COMPANY_LINK},  {351, 567, COMPANY_LINK}, {16, 548, NOTHING},
        {352, 567, NOTHING},      {200, 568, NOTHING},
    };
    // expected gets one address line per link case, in order, so its newline count is the number
    // of browser calls so far: after two games-link and two company-link cases it is 4.
    std::string expected;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << ": " << outcome_names[c.expect]);
        fresh();
        point(c.x, c.y);
        mouse_b = 1;
        game_thread game;
        game.start(show_credits);
        if (c.expect == BACK) {
            ASSERT_TRUE(game.ended());
            EXPECT_EQ(game.kind, -1);
            continue;
        }
        ASSERT_TRUE(shows(CREDITS));
        if (c.expect != NOTHING) {
            expected += std::string(c.expect == GAMES_LINK ? games_site() : company_site()) + "\n";
            EXPECT_TRUE(browser.calls_reach(int(std::count(expected.begin(), expected.end(), '\n'))));
        }
        ASSERT_TRUE(a_whole_pass());
        EXPECT_FALSE(game.done);
        mouse_b = 0;
        ASSERT_TRUE(a_whole_pass());  // the release ends the press for the links
        ASSERT_TRUE(game.leave_with_esc());
    }
    EXPECT_FALSE(browser.calls_reach(int(std::count(expected.begin(), expected.end(), '\n')) + 1, 100));
    // The opened list must match expected exactly, order included; the check above rules out any
    // extra call within 100 ms.
    EXPECT_EQ(browser.opened(), expected);
}

}  // namespace
