// The two best-times screens, on a memory screen with stand-in pictures,
// reading real files in a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

#include "drive.h"

namespace {

void spill(const char *path, const std::string &bytes)
{
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Turns true only once the screen has painted its ground at (795,100); the window starts black, so
// this tells whether the screen has drawn at all.
bool screen_shown() { return pixel(795, 100) == colour_of_object(OBJ_BEST_TIMES); }

struct shown_row {
    std::string name;
    int hours, minutes, seconds;
};

// The rows as they should stand, drawn here with the expected numbers.
BITMAP *expected_rows(const std::vector<shown_row> &rows)
{
    // Draws the table the screen ought to show on a fresh 800x600 bitmap, with the same ground,
    // the same blue and font size 20. The first row sits at y 150 and each later one 20 lower, so
    // the 20th lands at 150 + 19*20 = 530. ":%2d" pads with a space, so 5 seconds shows as ": 5".
    // The caller owns the bitmap and destroys it.
    BITMAP *want = create_bitmap(800, 600);
    clear_to_color(want, colour_of_object(OBJ_BEST_TIMES));
    int blue = makecol(0, 0, 255);
    alfont_set_font_size(myfont, 20);
    int y = 150;
    for (const shown_row &r : rows) {
        alfont_textprintf_aa_ex(want, myfont, 245, y, blue, -1, "%s", r.name.c_str());
        alfont_textprintf_aa_ex(want, myfont, 680, y, blue, -1, ":%2d", r.seconds);
        alfont_textprintf_aa_ex(want, myfont, 630, y, blue, -1, ":%2d", r.minutes);
        alfont_textprintf_aa_ex(want, myfont, 600, y, blue, -1, "%d", r.hours);
        y += 20;
    }
    return want;
}

// The table's part of the window, right of the markers and above the menu's
// buttons; the level end's buttons, which the 20th row reaches, are left out.
bool rows_match(BITMAP *want)
{
    // Compares the window with the expected picture over x 240..799, y 140..559 and fails at the
    // first pixel that differs. The two level-end buttons at (200,540) and (510,540) are skipped
    // because the screen draws them over the 20th row.
    for (int y = 140; y < 560; y++)
        for (int x = 240; x < 800; x++)
            if (!on_button(x, y, 200, 540) && !on_button(x, y, 510, 540) &&
                pixel(x, y) != getpixel(want, x, y))
                return false;
    return true;
}

class BestScreens : public ::testing::Test {
protected:
    // The order matters: mkdir must succeed, so each test begins in an empty temporary folder
    // before the screens are reset.
    void SetUp() override
    {
        world_fake_assets();
        ASSERT_TRUE(world_enter_tmpdir());
        ASSERT_EQ(mkdir("txtfiles", 0755), 0);
        fresh();
    }
    void TearDown() override
    {
        world_release_input();
        world_leave_tmpdir();
    }

    // (760,100) lies on no tab, button or link, so opening a screen there never counts as a click.
    static void fresh() { fresh_screens(760, 100); }  // on no hot spot
};

// Starts one of the two screens for a level on a game thread.
void open(game_thread &game, bool from_menu, int level)
{
    // From the menu, show_highscoredetails12 answers to the tabs and the menu button. From a level
    // end, show_highscoredetails answers to its two buttons at y 540 instead.
    game.start([from_menu, level] {
        if (from_menu)
            show_highscoredetails12(level);
        else
            show_highscoredetails(level);
    });
}

void leave(game_thread &game)
{
    // The button is released and a whole pass is run first, so the screen sees the release before
    // ESC is used to leave.
    mouse_b = 0;
    ASSERT_TRUE(a_whole_pass());  // the release ends the press for the link
    ASSERT_TRUE(game.leave_with_esc());
    EXPECT_EQ(game.kind, TO_MENU);
}

// Line i reads "WWWi<TAB>61*i"; for example, i = 2 gives "WWW2\t122".
std::string numbered(int count)
{
    std::string out;
    for (int i = 1; i <= count; i++)
        out += "WWW" + std::to_string(i) + "\t" + std::to_string(i * 61) + "\n";
    return out;
}

std::vector<shown_row> numbered_rows(int count)
{
    std::vector<shown_row> rows;
    // Splits each time the way the screen shows it: 122 s becomes 0 h 2 min 2 s. Even 23*61 = 1403
    // stays under an hour. Only TABLE_ROWS rows are kept, so numbered(23) expects 20 rows.
    for (int i = 1; i <= count && i <= TABLE_ROWS; i++)
        rows.push_back({"WWW" + std::to_string(i), 0, i * 61 / 60, i * 61 % 60});
    return rows;
}

struct rows_case {
    const char *what;
    bool from_menu;
    const char *file;  // nullptr: no file
    std::vector<shown_row> rows;
};

TEST_F(BestScreens, RowsStandAt150AndEvery20PixelsInTheOrderOfTheFile)
{
    const std::string one = numbered(1), seven = numbered(7), twenty = numbered(20),
                      more = numbered(23);
    // "shown times" covers carrying into minutes and hours: 95 becomes 1:35 and 3600 becomes
    // 1:00:00. A row with time 0 or a line with no tab is dropped without leaving a blank row, and
    // a 26-letter name is cut to its first 19 letters.
    const rows_case cases[] = {
        {"one row", true, one.c_str(), numbered_rows(1)},
        {"seven rows", false, seven.c_str(), numbered_rows(7)},
        {"twenty rows, the last at 530", true, twenty.c_str(), numbered_rows(20)},
        {"lines after the 20th are not shown", false, more.c_str(), numbered_rows(20)},
        {"shown times", true, "A\t5\nB\t59\nC\t60\nD\t95\nE\t3600\n",
         {{"A", 0, 0, 5}, {"B", 0, 0, 59}, {"C", 0, 1, 0}, {"D", 0, 1, 35}, {"E", 1, 0, 0}}},
        {"a row with time 0 leaves no gap", false, "A\t5\nB\t0\nlonely word\nC\t7\n",
         {{"A", 0, 0, 5}, {"C", 0, 0, 7}}},
        {"names with spaces, empty, too long; CRLF", true,
         "TWO WORDS\t1\r\n\t2\r\n\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\t3\r\n",
         {{"TWO WORDS", 0, 0, 1}, {"", 0, 0, 2}, {"ABCDEFGHIJKLMNOPQRS", 0, 0, 3}}},
        {"an empty file", true, "", {}},
        {"no file", false, nullptr, {}},
    };
    for (const rows_case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // The file from the last case is removed first; the "no file" case depends on this.
        unlink("txtfiles/ovalon1.txt");
        if (c.file)
            spill("txtfiles/ovalon1.txt", c.file);
        // Whenever the file holds fewer than four rows, a table that was not refilled would still
        // show STALE, and rows_match would fail.
        show1[3] = record{"STALE", 44};  // what the table held before
        BITMAP *want = expected_rows(c.rows);
        game_thread game;
        open(game, c.from_menu, 1);
        EXPECT_TRUE(eventually([want] { return rows_match(want); }));
        leave(game);
        destroy_bitmap(want);
    }
}

TEST_F(BestScreens, EachLevelShowsItsOwnFileAndMarker)
{
    spill("txtfiles/ovalon2.txt", "TWO\t2\n");
    spill("txtfiles/ovalon3.txt", "THREE\t3\n");
    // These are the marker tops for levels 1 to 3. The check samples 5 px below each one and
    // expects the hand's colour only at the current level. Levels 1 and 3 open from the menu and
    // level 2 from a level end, so both screens are covered. Level 1 has no file, so its table is
    // empty.
    const int hand_y[] = {218, 255, 290};
    for (int level = 1; level <= 3; level++) {
        SCOPED_TRACE(level);
        fresh();
        BITMAP *want = expected_rows(level == 1   ? std::vector<shown_row>{}
                                     : level == 2 ? std::vector<shown_row>{{"TWO", 0, 0, 2}}
                                                  : std::vector<shown_row>{{"THREE", 0, 0, 3}});
        game_thread game;
        open(game, level != 2, level);
        EXPECT_TRUE(eventually([want] { return rows_match(want); }));
        for (int y : hand_y)
            EXPECT_EQ(pixel(140, y + 5) == colour_of(hand), y == hand_y[level - 1]) << y;
        leave(game);
        destroy_bitmap(want);
    }
}

// TAB1..TAB3 are consecutive, so c.expect - TAB1 + 1 gives the level a tab opens.
enum outcome { NOTHING, TAB1, TAB2, TAB3, MENU, RETURNED };
const char *const outcome_names[] = {"nothing", "tab 1", "tab 2", "tab 3", "menu", "returned"};

struct click_case {
    bool from_menu;
    int x, y;
    outcome expect;
};

TEST_F(BestScreens, TabAndBackEdges)
{
    // Each edge is tested one pixel inside and one pixel outside. Tab 1 spans x 104..126, the menu
    // button x 290..472 and y 564..593, and the level-end button x 200..382 and y 540..569. Tabs
    // do nothing on the level-end screen.
    const click_case cases[] = {
        {true, 103, 225, NOTHING}, {true, 104, 225, TAB1},   {true, 126, 239, TAB1},
        {true, 127, 239, NOTHING}, {true, 104, 253, TAB2},   {true, 133, 275, TAB2},
        {true, 104, 252, NOTHING}, {true, 138, 310, TAB3},   {true, 139, 300, NOTHING},
        {true, 289, 570, NOTHING}, {true, 290, 564, MENU},   {true, 472, 593, MENU},
        {true, 473, 593, NOTHING}, {false, 199, 550, NOTHING}, {false, 200, 550, RETURNED},
        {false, 382, 569, RETURNED}, {false, 383, 560, NOTHING}, {false, 200, 570, NOTHING},
        {false, 110, 225, NOTHING}, {false, 110, 300, NOTHING},
    };
    for (const click_case &c : cases) {
        SCOPED_TRACE(std::string(c.from_menu ? "from the menu" : "from a level end") + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y) + ": " +
                     outcome_names[c.expect]);
        fresh();
        game_thread game;
        open(game, c.from_menu, 1);
        ASSERT_TRUE(eventually(screen_shown));
        ASSERT_TRUE(press_at(c.x, c.y));
        if (c.expect == NOTHING) {
            // For a click that does nothing, one whole pass must leave the screen running; it is
            // then left in the usual way.
            ASSERT_TRUE(a_whole_pass());
            EXPECT_FALSE(game.done);
            leave(game);
            continue;
        }
        ASSERT_TRUE(game.ended());
        // The screen ended with the button still down, so it is released before the next case.
        mouse_b = 0;
        switch (c.expect) {
        case TAB1: case TAB2: case TAB3:
            EXPECT_EQ(game.kind, TO_BEST_TIMES);
            EXPECT_EQ(game.level, c.expect - TAB1 + 1);
            break;
        case MENU:
            EXPECT_EQ(game.kind, TO_MENU);
            break;
        default:
            // A return with no next screen asked for leaves kind at -1.
            EXPECT_EQ(game.kind, -1);
        }
    }
}

TEST_F(BestScreens, AButtonHeldOverATabOpensOneScreen)
{
    // The screen a tab opened starts with the button still down over it.
    point(110, 260);
    mouse_b = 1;
    game_thread game;
    open(game, true, 2);
    ASSERT_TRUE(eventually(screen_shown));
    ASSERT_TRUE(a_whole_pass());
    EXPECT_FALSE(game.done);
    mouse_b = 0;
    ASSERT_TRUE(a_whole_pass());
    mouse_b = 1;
    ASSERT_TRUE(game.ended());
    EXPECT_EQ(game.kind, TO_BEST_TIMES);
    EXPECT_EQ(game.level, 2);
}

TEST_F(BestScreens, TheLinkOpensOncePerPress)
{
    fake_browser browser;
    for (bool from_menu : {true, false}) {
        SCOPED_TRACE(from_menu);
        fresh();
        int before = browser.calls();
        game_thread game;
        open(game, from_menu, 1);
        ASSERT_TRUE(eventually(screen_shown));
        // (100,15) lies on the link. The button stays down through a whole pass, and the browser
        // must still have been started only once.
        point(100, 15);
        mouse_b = 1;
        EXPECT_TRUE(browser.calls_reach(before + 1));
        ASSERT_TRUE(a_whole_pass());
        EXPECT_FALSE(browser.calls_reach(before + 2, 200)) << browser.opened();
        leave(game);
    }
}

TEST_F(BestScreens, EscHeldOnEntryDrawsNothingAndLeavesForTheMenuOnRelease)
{
    for (bool from_menu : {true, false}) {
        SCOPED_TRACE(from_menu);
        fresh();
        // With ESC already down at entry, three rests pass while the window stays black and the
        // screen keeps running. Only the release takes it to the menu.
        key[KEY_ESC] = 1;
        long before = rests_done();
        game_thread game;
        open(game, from_menu, 1);
        ASSERT_TRUE(rests_after(before, 3));
        EXPECT_FALSE(game.done);
        EXPECT_EQ(pixel(795, 100), makecol(0, 0, 0));
        key[KEY_ESC] = 0;
        ASSERT_TRUE(game.ended());
        EXPECT_EQ(game.kind, TO_MENU);
    }
}

TEST_F(BestScreens, ExitOnTheLevelEndsTablesEndsTheProgramWithStatusOne)
{
    // The "threadsafe" style runs the death test in a freshly started copy of the test program.
    // The _exit(5) turns a return from show_highscoredetails into a wrong exit code, so only an
    // exit with status 1 from the exit button at (510,540) passes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            point(510, 540);
            mouse_b = 1;
            show_highscoredetails(1);
            _exit(5);
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
