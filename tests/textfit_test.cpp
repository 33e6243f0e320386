// Every text the game draws, with the real pictures and font, at the widest
// values it can show: the pixels each text changes all lie inside the window
// and inside the box or column that its screen's picture gives it.
//
// The window and the back buffer are made larger than 800 by 600 here, so
// that ink running past the window's right or bottom edge is drawn and seen
// rather than clipped away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "drive.h"

namespace {

struct box {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
};

std::ostream &operator<<(std::ostream &out, const box &b)
{
    return out << "x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1;
}

const box WINDOW = {0, 0, 799, 599};

// The pixels that differ between two bitmaps of one size.
struct ink {
    box bounds = {1 << 30, 1 << 30, -1, -1};
    int pixels = 0;
    std::vector<std::pair<int, int>> at;
};

ink changed(BITMAP *before, BITMAP *after)
{
    ink d;
    for (int y = 0; y < after->h; y++) {
        if (memcmp(before->line[y], after->line[y], after->w * 2) == 0)
            continue;
        for (int x = 0; x < after->w; x++)
            if (getpixel(before, x, y) != getpixel(after, x, y)) {
                d.pixels++;
                d.at.push_back({x, y});
                d.bounds = {std::min(d.bounds.x0, x), std::min(d.bounds.y0, y),
                            std::max(d.bounds.x1, x), std::max(d.bounds.y1, y)};
            }
    }
    return d;
}

// Every changed pixel lies in the window and in one of the boxes.
::testing::AssertionResult inside(const ink &d, std::vector<box> boxes, const std::string &what)
{
    if (d.pixels == 0)
        return ::testing::AssertionFailure() << what << " draws nothing";
    for (auto [x, y] : d.at) {
        bool in = false;
        for (const box &b : boxes)
            in |= b.holds(x, y);
        if (!in || !WINDOW.holds(x, y))
            return ::testing::AssertionFailure()
                   << what << ": ink at " << x << "," << y << " (all of it: " << d.bounds << ")";
    }
    return ::testing::AssertionSuccess();
}

// What a player can type: letters, digits and spaces.
const std::string TYPABLE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

// Names of 19 characters that reach farthest: each character 19 times, and
// the widest character 18 times followed by each character.
std::vector<std::string> widest_names(int size)
{
    alfont_set_font_size(myfont, size);
    char widest = 'W';
    for (char c : TYPABLE)
        if (alfont_text_length(myfont, std::string(1, c).c_str()) >
            alfont_text_length(myfont, std::string(1, widest).c_str()))
            widest = c;
    std::vector<std::string> names;
    for (char c : TYPABLE) {
        if (c == ' ')
            continue;
        names.push_back(std::string(NAME_CHARS, c));
        names.push_back(std::string(NAME_CHARS - 1, widest) + c);
    }
    return names;
}

// Level times up to 99 hours, 59 minutes and 59 seconds: each field through
// all its values with the others at 99, 59 and 59, and all of them at 88.
struct level_time {
    int hours, minutes, seconds;
};

std::vector<level_time> longest_times()
{
    std::vector<level_time> times = {{88, 58, 58}};
    for (int h = 0; h < 100; h++)
        times.push_back({h, 59, 59});
    for (int v = 0; v < 60; v++) {
        times.push_back({99, v, 59});
        times.push_back({99, 59, v});
    }
    return times;
}

void take_time(const level_time &t)
{
    suctimem = t.hours * 60 + t.minutes;
    suctimes = t.seconds;
}

class TextFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world_real_assets()) << "the staged assets are missing: build the assets target";
        world_reset_state();
        saved_screen = screen;
        saved_buffer = buffer;
        saved_cursor = cursor;
        screen = create_bitmap(1000, 800);
        buffer = create_bitmap(1000, 800);
        before = create_bitmap(1000, 800);
        // The pointer is drawn over texts on some screens; it is not a text.
        cursor = create_bitmap(1, 1);
        clear_to_color(cursor, bitmap_mask_color(cursor));
        clear_to_color(screen, makecol(0, 0, 0));
        clear_to_color(buffer, makecol(0, 0, 0));
        clear_to_color(before, makecol(0, 0, 0));
        point(999, 799);
    }
    void TearDown() override
    {
        world_release_input();
        destroy_bitmap(screen);
        destroy_bitmap(buffer);
        destroy_bitmap(before);
        destroy_bitmap(cursor);
        screen = saved_screen;
        buffer = saved_buffer;
        cursor = saved_cursor;
    }
    void keep(BITMAP *from) { blit(from, before, 0, 0, 0, 0, from->w, from->h); }

    BITMAP *saved_screen = nullptr, *saved_buffer = nullptr, *saved_cursor = nullptr;
    BITMAP *before = nullptr;
};

TEST_F(TextFit, TheScoreAndTheBoxThatErasesItStayOnTheScorePlate)
{
    // The plate is the black face that the play field's picture gives the
    // score: everything the score draws, its erasing box included, must fall
    // on it, so nothing but digits ever changes there.
    stretch_sprite(screen, DBMP(OBJ_FIELD), 0, 0, 800, 600);
    const int black = makecol(0, 0, 0);
    box plate = {725, 349, 725, 349};
    while (getpixel(screen, plate.x1 + 1, 365) == black)
        plate.x1++;
    while (getpixel(screen, plate.x0 - 1, 365) == black)
        plate.x0--;
    while (getpixel(screen, 760, plate.y0 - 1) == black)
        plate.y0--;
    while (getpixel(screen, 760, plate.y1 + 1) == black)
        plate.y1++;
    EXPECT_LE(plate.x1, 795) << "the plate " << plate << " runs to the window's edge";
    // Its frame shows on all four sides.
    for (auto [x, y] : {std::pair{plate.x0 - 1, 365}, {plate.x1 + 1, 365}, {760, plate.y0 - 1},
                        {760, plate.y1 + 1}})
        EXPECT_TRUE(WINDOW.holds(x, y) && getpixel(screen, x, y) != black) << x << "," << y;

    // The erasing box, drawn red on red to see it, for the widest text.
    alfont_set_font_size(myfont, 34);
    for (int v = -99; v <= WIN_POINTS; v++) {
        SCOPED_TRACE(v);
        points = v;
        stretch_sprite(screen, DBMP(OBJ_FIELD), 0, 0, 800, 600);
        keep(screen);
        printpoint();
        EXPECT_TRUE(inside(changed(before, screen), {plate}, "the score"));
    }
    // The blanks that wipe the old score: their box lies on the plate too.
    BITMAP *red = create_bitmap(1000, 800);
    clear_to_color(red, makecol(255, 0, 0));
    blit(red, before, 0, 0, 0, 0, 1000, 800);
    alfont_textout_ex(red, myfont, "       ", 725, 349, makecol(255, 0, 0), makecol(0, 0, 0));
    EXPECT_TRUE(inside(changed(before, red), {plate}, "the score's erasing box"));
    destroy_bitmap(red);
}

TEST_F(TextFit, TheLifeEggHintLiesOnTheGroundInsideTheWindow)
{
    // The first pass of level 2, left at once by ESC held from the start.
    stretch_sprite(before, DBMP(OBJ_FIELD), 0, 0, 800, 600);
    key[KEY_ESC] = 1;
    game_thread game;
    game.start([] { play(2); });
    ASSERT_TRUE(eventually([] { return pixel(700, 520) == getpixel(DBMP(OBJ_BADGE1 + 1), 20, 15); }));
    pause_ms(100);
    key[KEY_ESC] = 0;
    ASSERT_TRUE(game.ended());
    // Below the basket's reach and left of the badge only the hint draws.
    BITMAP *below = create_bitmap(1000, 800);
    blit(before, below, 0, 0, 0, 0, 1000, 800);
    blit(screen, below, 0, 516, 0, 516, 680, 800 - 516);
    const box ground = {0, 521, 619, 599};  // the field's dark ground strip
    EXPECT_TRUE(inside(changed(before, below), {ground}, "the life-egg hint"));
    destroy_bitmap(below);
}

TEST_F(TextFit, TheNameEntryWritesThePlaceTheTimeAndTheNameInTheirBoxes)
{
    // The boxes of the name-entry picture.
    const box place = {477, 167, 538, 204}, time = {343, 231, 540, 268}, name = {263, 337, 685, 374};
    draw_sprite(before, DBMP(OBJ_NAME_ENTRY), 0, 0);
    for (int p = 1; p <= TABLE_ROWS; p++) {
        SCOPED_TRACE(p);
        desvalue = p - 1;
        show("");
        EXPECT_TRUE(inside(changed(before, buffer), {place, time}, "the place and time"));
    }
    desvalue = 7;
    for (const level_time &t : longest_times()) {
        SCOPED_TRACE(testing::Message() << t.hours << ":" << t.minutes << ":" << t.seconds);
        take_time(t);
        show("");
        ink d = changed(before, buffer);
        EXPECT_TRUE(inside(d, {place, time}, "the place and time"));
        // The time alone: what changes when the place is not drawn over it.
        std::vector<std::pair<int, int>> low;
        for (auto xy : d.at)
            if (xy.second > place.y1)
                low.push_back(xy);
        d.at = low;
        EXPECT_TRUE(inside(d, {time}, "the time"));
    }
    take_time({99, 59, 59});
    show("");
    keep(buffer);
    for (const std::string &n : widest_names(25)) {
        SCOPED_TRACE(n);
        show(n.c_str());
        EXPECT_TRUE(inside(changed(before, buffer), {name}, "the name"));
    }
}

TEST_F(TextFit, TheLevelCompleteScreenWritesTheTimeInItsBox)
{
    ASSERT_TRUE(world_enter_tmpdir());
    mkdir("images", 0755);  // no animation: only the time is drawn over the panel
    const box time = {103 + 311, 144 + 93, 103 + 526, 144 + 130};
    clear_to_color(before, makecol(0, 0, 0));
    draw_sprite(before, win234, 103, 144);
    for (const level_time &t : {level_time{99, 59, 59}, level_time{88, 58, 58},
                                level_time{99, 11, 59}, level_time{11, 59, 11}}) {
        SCOPED_TRACE(testing::Message() << t.hours << ":" << t.minutes << ":" << t.seconds);
        take_time(t);
        clear_to_color(screen, makecol(0, 0, 0));
        clear_to_color(buffer, makecol(0, 0, 0));
        game_thread game;
        game.start([] { win_inf1(1); });
        // The window shows the previous pass: panel, buttons and time, copied
        // from the top down, so the rows above this one are complete.
        ASSERT_TRUE(eventually([] { return pixel(103 + 30, 144 + 200) == getpixel(win234, 30, 200); }));
        BITMAP *shown = create_bitmap(1000, 800);
        blit(screen, shown, 0, 0, 0, 0, 1000, 800);
        // The buttons lie below the time: only what is above them is compared.
        BITMAP *top = create_bitmap(1000, 800);
        blit(before, top, 0, 0, 0, 0, 1000, 800);
        blit(shown, top, 0, 0, 0, 0, 1000, 350);
        EXPECT_TRUE(inside(changed(before, top), {time}, "the level time"));
        destroy_bitmap(top);
        destroy_bitmap(shown);
        ASSERT_TRUE(game.leave_with_esc());
    }
    world_leave_tmpdir();
}

TEST_F(TextFit, BestTimesRowsKeepEachTextInItsColumnAndItsRow)
{
    ASSERT_TRUE(world_enter_tmpdir());
    mkdir("txtfiles", 0755);
    // The paper of the best-times picture, its columns and rows of 20 pixels.
    const int left = 245, hours = 600, minutes = 630, seconds = 680, right = 733;
    auto run = [&](const std::vector<std::string> &names, int t) {
        std::ofstream f("txtfiles/ovalon1.txt");
        for (const std::string &n : names)
            f << n << "\t" << t << "\n";
        f.close();
        clear_to_color(screen, makecol(0, 0, 0));
        clear_to_color(buffer, makecol(0, 0, 0));
        game_thread game;
        game.start([] { show_highscoredetails(1); });
        // The window shows each pass as a whole at its end, copied from the
        // top down: its last row tells that the copy is complete.
        const int corner = getpixel(DBMP(OBJ_BEST_TIMES), 799, 599);
        EXPECT_TRUE(eventually([corner] { return pixel(799, 599) == corner; }));
        BITMAP *shown = create_bitmap(1000, 800);
        blit(screen, shown, 0, 0, 0, 0, 1000, 800);
        EXPECT_TRUE(game.leave_with_esc());
        return shown;
    };
    // What the screen shows with no rows at all.
    BITMAP *empty = run({}, 1);
    std::vector<box> cells[4];  // name, hours, minutes, seconds of every row
    for (int r = 0; r < TABLE_ROWS; r++) {
        int y = 150 + 20 * r;
        cells[0].push_back({left - 10, y, hours - 3, y + 19});
        cells[1].push_back({hours, y, minutes - 1, y + 19});
        cells[2].push_back({minutes, y, seconds - 1, y + 19});
        cells[3].push_back({seconds, y, right, y + 19});
    }
    std::vector<box> all;
    for (auto &c : cells)
        all.insert(all.end(), c.begin(), c.end());
    const int longest = 99 * 3600 + 59 * 60 + 59;
    // The names alone: what changes against the same times beside the
    // narrowest name.
    BITMAP *narrow = run(std::vector<std::string>(TABLE_ROWS, "I"), longest);
    for (const std::string &n : widest_names(20)) {
        SCOPED_TRACE(n);
        BITMAP *shown = run(std::vector<std::string>(TABLE_ROWS, n), longest);
        EXPECT_TRUE(inside(changed(empty, shown), all, "a row"));
        EXPECT_TRUE(inside(changed(narrow, shown), cells[0], "the names"));
        destroy_bitmap(shown);
        if (HasFailure())
            break;
    }
    // Each part of the time alone, from the longest time against one that
    // differs only there.
    BITMAP *base = narrow;
    struct { int t; int cell; } parts[] = {
        {longest - 99 * 3600, 1}, {longest - 59 * 60, 2}, {longest - 59, 3},
        {88 * 3600 + 58 * 60 + 58, -1},
    };
    for (auto p : parts) {
        SCOPED_TRACE(p.t);
        BITMAP *other = run(std::vector<std::string>(TABLE_ROWS, "I"), p.t);
        EXPECT_TRUE(inside(changed(base, other), p.cell < 0 ? all : cells[p.cell], "the time"));
        destroy_bitmap(other);
    }
    destroy_bitmap(base);
    destroy_bitmap(empty);
    world_leave_tmpdir();
}

}  // namespace
