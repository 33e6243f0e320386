// The level-complete and level-failed screens, driven through Allegro's own
// key and mouse state with stand-in pictures and real GIF animations.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "drive.h"

namespace {

enum outcome { NOTHING, SAME_LEVEL, NEXT_LEVEL, BEST_TIMES, EXIT };

const char *const outcome_names[] = {"nothing", "same level", "next level", "best times", "exit"};

struct rgb {
    int r, g, b;
};

// An animation whose frame k is all colours[k]; no file for no colours.
void write_animation(const std::vector<rgb> &colours)
{
    if (colours.empty())
        return;
    int n = 2;
    while (n < int(colours.size()))
        n *= 2;
    std::vector<GifColorType> palette(n, GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); i++)
        palette[i] = GifColorType{GifByteType(colours[i].r), GifByteType(colours[i].g),
                                  GifByteType(colours[i].b)};
    ColorMapObject *map = GifMakeMapObject(n, palette.data());
    int err = 0;
    GifFileType *gif = EGifOpenFileName("images/fly.gif", false, &err);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 40, 30, 8, 0, map), GIF_OK);
    for (size_t k = 0; k < colours.size(); k++) {
        ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 40, 30, false, nullptr), GIF_OK);
        std::vector<GifPixelType> row(40, GifPixelType(k));
        for (int y = 0; y < 30; y++)
            ASSERT_EQ(EGifPutLine(gif, row.data(), 40), GIF_OK);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
}

// A corner of the panel that no button, text, frame or pointer of these tests covers.
int panel_shown() { return pixel(620, 425); }

bool panel_shows(BITMAP *panel)
{
    return eventually([panel] { return panel_shown() == colour_of(panel); });
}

// Presses the left button with the pointer at one place and, once the screen
// waits out the release, lets go at another.
void click(int px, int py, int rx, int ry)
{
    press_at(px, py);
    a_whole_pass();
    point(rx, ry);
    mouse_b = 0;
}

// The colour at the animation's place in the window as each pass rests,
// read on the game thread: one reading a pass.
enum { READINGS = 24 };
int frame_reading[READINGS];
std::atomic<int> frame_readings{0};

unsigned read_frame_place(unsigned ms)
{
    int n = frame_readings;
    if (ms == 20 && n < READINGS) {
        frame_reading[n] = pixel(165, 165);
        frame_readings = n + 1;
    }
    return ms;
}

struct screen_case {
    bool complete;  // the level-complete screen, else the level-failed one
    int level;
    void run() const
    {
        if (complete)
            win_inf1(level);
        else
            loose_inf1(level);
    }
    BITMAP *panel() const { return complete ? win234 : loose; }
};

std::ostream &operator<<(std::ostream &out, const screen_case &s)
{
    return out << (s.complete ? "complete " : "failed ") << s.level;
}

class LevelEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        // Only the play loop runs the clock; the screens' own zeroing shows alone.
        remove_int(inc_xx);
        remove_int(inc_yy);
        ASSERT_TRUE(world_enter_tmpdir());
        mkdir("images", 0755);
        fresh();
    }
    void TearDown() override
    {
        on_each_rest(nullptr);
        world_release_input();
        world_leave_tmpdir();
    }

    static void fresh() { fresh_screens(790, 590); }  // outside the pointer zone and every button

    static void end_with_esc(game_thread &game)
    {
        mouse_b = 0;
        ASSERT_TRUE(game.leave_with_esc());
        EXPECT_EQ(game.kind, TO_MENU);
    }
};

// Waits until a pass that began after this call has reached the window: the
// pointer, moved to a new place inside the pointer zone and clear of every
// button, text and frame, shows there. False when none does within ms.
bool a_pass_begins(int ms = 5000)
{
    static int turn = 0;
    int x = 520 + 40 * (++turn % 2), y = 300;
    point(x, y);
    return eventually([x, y] { return pixel(x + 5, y + 5) == colour_of(cursor); }, ms);
}

// Presses a key and holds it until the screen has acted on it: ENTER ends the
// screen; ESC stops its passes, and the screen then waits for the release.
void press_until_seen(game_thread &game, int scancode)
{
    key[scancode] = 1;
    if (scancode == KEY_ESC) {
        while (a_pass_begins(1000)) {
        }
    } else {
        game.ended();
    }
    key[scancode] = 0;
}

TEST_F(LevelEnd, AnEnterOrEscHeldWhenTheScreenOpensIsReadOnlyOnceLetGoAndPressedAgain)
{
    struct { screen_case screen; int scancode; int kind, level; } cases[] = {
        {{true, 1}, KEY_ENTER, TO_LEVEL, 2}, {{true, 2}, KEY_ENTER, TO_LEVEL, 3},
        {{false, 1}, KEY_ENTER, TO_LEVEL, 1}, {{false, 3}, KEY_ENTER, TO_LEVEL, 3},
        {{true, 1}, KEY_ESC, TO_MENU, 0}, {{true, 3}, KEY_ESC, TO_MENU, 0},
        {{false, 2}, KEY_ESC, TO_MENU, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << (c.scancode == KEY_ESC ? " ESC" : " ENTER"));
        fresh();
        draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
        xx = 77;
        yy = 77;
        key[c.scancode] = 1;
        game_thread game;
        game.start([c] { c.screen.run(); });
        // The panel reaches the window from the second pass on, so the key
        // has been held through whole passes.
        ASSERT_TRUE(panel_shows(c.screen.panel()));
        ASSERT_TRUE(a_pass_begins());
        EXPECT_FALSE(game.done) << "acted on a key held since the opening";
        EXPECT_EQ(xx, c.screen.complete ? 0 : 77);
        EXPECT_EQ(yy, c.screen.complete ? 0 : 77);
        key[c.scancode] = 0;
        ASSERT_TRUE(a_pass_begins());
        ASSERT_TRUE(a_pass_begins());
        EXPECT_FALSE(game.done);
        press_until_seen(game, c.scancode);  // pressed again: now it acts
        ASSERT_TRUE(game.ended());
        EXPECT_EQ(game.kind, c.kind);
        if (c.kind == TO_LEVEL) {
            EXPECT_EQ(game.level, c.level);
        }
    }
}

TEST_F(LevelEnd, EnterPressedOnTheScreenStartsALevel)
{
    struct { screen_case screen; int level; } cases[] = {
        {{true, 1}, 2}, {{true, 2}, 3}, {{false, 1}, 1}, {{false, 3}, 3},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.screen);
        fresh();
        game_thread game;
        game.start([c] { c.screen.run(); });
        ASSERT_TRUE(panel_shows(c.screen.panel()));
        xx = 77;
        yy = 77;
        press_until_seen(game, KEY_ENTER);
        ASSERT_TRUE(game.ended());
        EXPECT_EQ(game.kind, TO_LEVEL);
        EXPECT_EQ(game.level, c.level);
        // Next level zeroes the clock before the level starts; the replay leaves it.
        EXPECT_EQ(game.xx_then, c.screen.complete ? 0 : 77);
        EXPECT_EQ(game.yy_then, c.screen.complete ? 0 : 77);
    }
}

TEST_F(LevelEnd, EnterOnTheLastLevelCompleteScreenEndsTheProgramWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Held from the opening (the ENTER that named the time) it waits for the
    // release; pressed then, it ends the program.
    EXPECT_EXIT(
        {
            key[KEY_ENTER] = 1;
            game_thread game;
            game.start([] { win_inf1(3); });
            if (!panel_shows(win234) || !a_pass_begins() || game.done)
                _exit(4);
            key[KEY_ENTER] = 0;
            if (!a_pass_begins() || !a_pass_begins())
                _exit(4);
            key[KEY_ENTER] = 1;
            pause_ms(3000);
            _exit(5);
        },
        testing::ExitedWithCode(1), "");
}

struct click_case {
    screen_case screen;
    int px, py;  // where the button goes down
    int rx, ry;  // where it is let go
    outcome expect;
};

const click_case clicks[] = {
    {{true, 1}, 160, 351, 160, 351, NEXT_LEVEL},
    {{true, 1}, 342, 380, 700, 550, NEXT_LEVEL},  // let go far away: still Next
    {{true, 1}, 343, 380, 343, 380, NOTHING},
    {{true, 1}, 700, 550, 170, 360, NOTHING},     // let go over Next: nothing
    {{true, 2}, 400, 351, 400, 351, SAME_LEVEL},
    {{true, 2}, 582, 380, 582, 380, SAME_LEVEL},
    {{true, 2}, 582, 381, 582, 381, NOTHING},     // between Replay and Exit
    {{true, 1}, 160, 390, 160, 390, BEST_TIMES},
    {{true, 1}, 400, 390, 400, 390, EXIT},
    {{true, 1}, 582, 419, 700, 550, EXIT},
    {{true, 3}, 160, 351, 160, 351, NOTHING},     // no Next level after level 3
    {{true, 3}, 400, 351, 400, 351, NOTHING},     // nor Replay
    {{true, 3}, 160, 370, 160, 370, BEST_TIMES},
    {{true, 3}, 400, 370, 400, 370, EXIT},
    {{true, 3}, 400, 400, 400, 400, NOTHING},
    {{false, 2}, 210, 351, 210, 351, SAME_LEVEL},
    {{false, 2}, 392, 380, 700, 550, SAME_LEVEL},
    {{false, 2}, 393, 380, 393, 380, NOTHING},
    {{false, 2}, 400, 380, 400, 380, EXIT},
    {{false, 2}, 582, 409, 582, 409, EXIT},
    {{false, 2}, 400, 379, 400, 379, NOTHING},
    {{false, 2}, 160, 351, 160, 351, NOTHING},    // Next's place on the complete screen
};

TEST_F(LevelEnd, AButtonActsOnReleaseAtThePlaceWhereItWasPressed)
{
    for (const click_case &c : clicks) {
        if (c.expect == EXIT)
            continue;
        SCOPED_TRACE(testing::Message() << c.screen << ": " << c.px << "," << c.py << " to "
                                        << c.rx << "," << c.ry << ": " << outcome_names[c.expect]);
        fresh();
        game_thread game;
        game.start([c] { c.screen.run(); });
        ASSERT_TRUE(panel_shows(c.screen.panel()));
        xx = 50;  // the clock as a started level would find it
        yy = 5;
        click(c.px, c.py, c.rx, c.ry);
        switch (c.expect) {
        case NEXT_LEVEL:
        case SAME_LEVEL:
            ASSERT_TRUE(game.ended());
            EXPECT_EQ(game.kind, TO_LEVEL);
            EXPECT_EQ(game.level, c.screen.level + (c.expect == NEXT_LEVEL));
            // Next level zeroes the clock before the level starts; Replay leaves it.
            EXPECT_EQ(game.xx_then, c.expect == NEXT_LEVEL ? 0 : 50);
            EXPECT_EQ(game.yy_then, c.expect == NEXT_LEVEL ? 0 : 5);
            break;
        case BEST_TIMES:
            ASSERT_TRUE(eventually([] { return pixel(790, 10) == colour_of_object(OBJ_BEST_TIMES); }));
            // Its Back, held down: the level-complete screen waits for the
            // release and then finds the sample outside its own buttons.
            ASSERT_TRUE(press_at(200, 540));
            ASSERT_TRUE(a_whole_pass());
            mouse_b = 0;
            ASSERT_TRUE(panel_shows(c.screen.panel()));
            ASSERT_TRUE(a_whole_pass());
            EXPECT_FALSE(game.done);
            end_with_esc(game);
            break;
        default:
            ASSERT_TRUE(a_whole_pass());
            EXPECT_FALSE(game.done);
            EXPECT_EQ(panel_shown(), colour_of(c.screen.panel()));
            end_with_esc(game);
        }
    }
}

TEST_F(LevelEnd, ExitEndsTheProgramWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const click_case &c : clicks) {
        if (c.expect != EXIT)
            continue;
        SCOPED_TRACE(testing::Message() << c.screen << ": " << c.px << "," << c.py);
        EXPECT_EXIT(
            {
                game_thread game;
                game.start([c] { c.screen.run(); });
                click(c.px, c.py, c.rx, c.ry);
                wait_for_the_exit();
            },
            testing::ExitedWithCode(1), "");
    }
}

TEST_F(LevelEnd, WhileTheButtonIsDownNothingIsDrawnAndNoKeyIsRead)
{
    game_thread game;
    game.start([] { win_inf1(1); });
    ASSERT_TRUE(panel_shows(win234));
    ASSERT_TRUE(press_at(700, 550));
    ASSERT_TRUE(a_whole_pass());  // now waiting out the release
    BITMAP *before = create_bitmap(800, 600);
    blit(screen, before, 0, 0, 0, 0, 800, 600);
    point(300, 300);  // inside the pointer zone
    key[KEY_ENTER] = 1;
    ASSERT_TRUE(a_whole_pass());
    EXPECT_FALSE(game.done) << "ENTER was read while the button was down";
    int changed = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            changed += getpixel(before, x, y) != pixel(x, y);
    EXPECT_EQ(changed, 0);
    destroy_bitmap(before);
    mouse_b = 0;  // the release acts on nothing, and the next pass finds ENTER
    ASSERT_TRUE(game.ended());
    EXPECT_EQ(game.kind, TO_LEVEL);
    EXPECT_EQ(game.level, 2);
}

TEST_F(LevelEnd, ThePointerShowsOnlyInsideThePointerZone)
{
    const int white = colour_of(cursor);
    struct { int x, y; bool shown; } cases[] = {
        {103, 144, true}, {640, 430, true}, {300, 200, true}, {170, 360, true},
        {102, 200, false}, {300, 143, false}, {641, 430, false}, {640, 431, false},
    };
    for (screen_case s : {screen_case{true, 1}, screen_case{false, 1}})
        for (auto c : cases) {
            SCOPED_TRACE(testing::Message() << s << ": " << c.x << "," << c.y);
            fresh();
            point(c.x, c.y);
            game_thread game;
            game.start([s] { s.run(); });
            ASSERT_TRUE(panel_shows(s.panel()));
            ASSERT_TRUE(a_whole_pass());
            EXPECT_EQ(pixel(c.x + 5, c.y + 5) == white, c.shown);
            end_with_esc(game);
        }
}

TEST_F(LevelEnd, TheTimeShowsAsHoursMinutesAndSeconds)
{
    struct { int seconds, minutes; const char *text; } cases[] = {
        {75, 1, "0 : 1 : 15"},
        {3600, 60, "1 : 0 : 0"},
        {3599, 59, "0 : 59 : 59"},
    };
    BITMAP *want = create_bitmap(800, 600);
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        suctimes = c.seconds;
        suctimem = c.minutes;
        game_thread game;
        game.start([] { win_inf1(1); });
        ASSERT_TRUE(panel_shows(win234));
        ASSERT_TRUE(a_whole_pass());
        clear_to_color(want, makecol(0, 0, 0));
        draw_sprite(want, win234, 103, 144);
        alfont_set_font_size(myfont, 29);
        alfont_textout_aa_ex(want, myfont, c.text, 425, 240, makecol(255, 255, 0), -1);
        // The same text, and text there at all: ink, solid or blended, over the panel.
        int differ = 0, inked = 0;
        for (int y = 230; y < 300; y++)
            for (int x = 410; x < 800; x++) {
                differ += getpixel(want, x, y) != pixel(x, y);
                inked += pixel(x, y) != makecol(0, 0, 0) && pixel(x, y) != colour_of(win234) &&
                         getr(pixel(x, y)) > getr(colour_of(win234));
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(inked, 100);
        end_with_esc(game);
    }
    destroy_bitmap(want);
}

TEST_F(LevelEnd, FramesRunFromZeroThenLoopFromOneAndAShortAnimationDrawsOnlyWhatItHas)
{
    const std::vector<rgb> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    struct { int frames; std::vector<int> shown; } cases[] = {
        {4, {0, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {3, {0, 1, 2, 1, 2, 1, 2}},
        {2, {0, 1}},
        {1, {0}},
        {0, {}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        unlink("images/fly.gif");
        write_animation(std::vector<rgb>(palette.begin(), palette.begin() + c.frames));
        // Every opening starts again from frame 0.
        for (int opening = 0; opening < 2; opening++) {
            fresh();
            frame_readings = 0;
            on_each_rest(read_frame_place);
            game_thread game;
            game.start([] { win_inf1(1); });
            std::vector<int> want = {makecol(0, 0, 0)};  // the first pass shows the old buffer
            if (c.shown.empty())
                want.push_back(colour_of(win234));
            for (int k : c.shown)
                want.push_back(makecol(palette[k].r, palette[k].g, palette[k].b));
            ASSERT_TRUE(eventually([] { return frame_readings == READINGS; }));
            on_each_rest(nullptr);
            std::vector<int> seen;  // the colours of the frame's place, each change once
            for (int now : frame_reading)
                if (seen.empty() || seen.back() != now)
                    seen.push_back(now);
            if (c.frames >= 3)  // a loop goes on past what the case lists
                seen.resize(std::min(seen.size(), want.size()));
            EXPECT_EQ(seen, want);
            end_with_esc(game);
        }
    }
}

}  // namespace
