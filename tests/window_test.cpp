// What reaches the window, and in how many uploads: text drawn onto it, the
// back buffer of a waiting screen, and the play field of a level, each on a
// bitmap that Allegro takes for video memory, against the same drawing on a
// memory bitmap.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "videolike.h"
#include "world.h"

namespace {

const char *game_font()
{
    static const std::string staged = OVALON_DATA_DIR "/images/ActionIs.ttf";
    return access(staged.c_str(), R_OK) == 0
               ? staged.c_str()
               : "/usr/share/fonts/opentype/dosis/Dosis-SemiBold.otf";
}

// Stripes of colours in both bitmaps, so that blending shows what lay beneath.
void stripes(BITMAP *bmp)
{
    int d = bitmap_color_depth(bmp);
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            putpixel(bmp, x, y, makecol_depth(d, (x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
}

// The first pixel where two bitmaps differ, as text; empty when none does.
std::string first_difference(BITMAP *a, BITMAP *b)
{
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return "(" + std::to_string(x) + "," + std::to_string(y) + "): " +
                       std::to_string(getpixel(a, x, y)) + " against " +
                       std::to_string(getpixel(b, x, y));
    return "";
}

bool same_outside(BITMAP *a, BITMAP *b, int x0, int y0, int x1, int y1)
{
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if ((x < x0 || x > x1 || y < y0 || y > y1) && getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_init();
        world_fake_assets();
        world_reset_state();
        font = alfont_load_font(game_font());
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override { alfont_destroy_font(font); }
    ALFONT_FONT *font = nullptr;
};

TEST_F(Window, TextReachesTheWindowInOneUploadWithTheSamePixels)
{
    struct {
        const char *what;
        int depth, size, x, y;
        bool smooth, solid;
    } cases[] = {
        // Anti-aliased text blends with the window's pixels the same way on
        // any bitmap that is not 16-bit memory; 32 bits compare that route.
        {"the life-egg hint", 32, 44, 180, 565, true, false},
        {"anti-aliased on a solid box", 32, 30, 300, 200, true, true},
        {"the score's plain text on black", 16, 34, 725, 349, false, true},
        {"plain text, transparent", 16, 25, 274, 343, false, false},
        {"cut by the left and top edges", 16, 44, -30, -12, false, true},
        {"cut by the right and bottom edges", 32, 44, 700, 580, true, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        video_like window(c.depth, 800, 600);
        BITMAP *memory = create_bitmap_ex(c.depth, 800, 600);
        stripes(window.bmp);
        stripes(memory);
        int yellow = makecol_depth(c.depth, 255, 255, 0);
        int bg = c.solid ? makecol_depth(c.depth, 0, 0, 0) : -1;
        alfont_set_font_size(font, c.size);
        const char *text = "Press  E  for Life ";
        video_like::uploads = 0;
        if (c.smooth) {
            alfont_textout_aa_ex(window.bmp, font, text, c.x, c.y, yellow, bg);
            alfont_textout_aa_ex(memory, font, text, c.x, c.y, yellow, bg);
        } else {
            alfont_textout_ex(window.bmp, font, text, c.x, c.y, yellow, bg);
            alfont_textout_ex(memory, font, text, c.x, c.y, yellow, bg);
        }
        EXPECT_EQ(video_like::uploads, 1);
        EXPECT_EQ(first_difference(window.bmp, memory), "");
        destroy_bitmap(memory);
    }
}

TEST_F(Window, AntiAliasedTextOnTheGamesWindowChangesOnlyItsBox)
{
    video_like window(16, 800, 600);
    BITMAP *before = create_bitmap(800, 600);
    stripes(window.bmp);
    blit(window.bmp, before, 0, 0, 0, 0, 800, 600);
    alfont_set_font_size(font, 44);
    video_like::uploads = 0;
    alfont_textprintf_aa_ex(window.bmp, font, 180, 565, makecol(255, 255, 0), -1, "Press  E  for Life ");
    EXPECT_EQ(video_like::uploads, 1);
    int w = alfont_text_length(font, "Press  E  for Life ");
    EXPECT_TRUE(same_outside(window.bmp, before, 180 - 44, 565 - 44, 180 + w + 44, 599));
    EXPECT_NE(first_difference(window.bmp, before), "");
    destroy_bitmap(before);
}

TEST_F(Window, TextWhollyOffTheWindowUploadsNothing)
{
    video_like window(16, 800, 600);
    alfont_set_font_size(font, 30);
    video_like::uploads = 0;
    alfont_textout_ex(window.bmp, font, "GONE", 900, 100, makecol(255, 0, 0), makecol(0, 0, 0));
    alfont_textout_aa_ex(window.bmp, font, "GONE", 100, -200, makecol(255, 0, 0), -1);
    EXPECT_EQ(video_like::uploads, 0);
}

// The back buffer of a waiting screen: after each pass the window holds what
// a masked draw of the whole buffer leaves, and a pass that changes nothing
// uploads nothing.
TEST_F(Window, BufferReachesTheWindowAsAMaskedDrawWould)
{
    video_like window(16, 800, 600);
    screen_as as_screen(window.bmp);
    BITMAP *reference = create_bitmap(800, 600);
    stripes(window.bmp);
    stripes(reference);
    int mask = bitmap_mask_color(buffer);
    struct {
        const char *what;
        int pointer_x, pointer_y;
        bool holes;  // mask-colour pixels in the buffer leave the window's own
    } passes[] = {
        {"first pass", 100, 100, true},
        {"the pointer moves", 400, 300, true},
        {"the pointer stays", 400, 300, true},
        {"to the bottom right corner", 790, 595, false},
        {"to the top left corner", 0, 0, false},
    };
    for (auto &p : passes) {
        SCOPED_TRACE(p.what);
        draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
        if (p.holes)
            rectfill(buffer, 200, 150, 260, 480, mask);
        draw_sprite(buffer, cursor, p.pointer_x, p.pointer_y);
        show_buffer();
        draw_sprite(reference, buffer, 0, 0);
        EXPECT_EQ(first_difference(window.bmp, reference), "");
    }
    video_like::uploads = 0;
    show_buffer();
    EXPECT_EQ(video_like::uploads, 0) << "an unchanged buffer was uploaded again";
    destroy_bitmap(reference);
}

TEST_F(Window, PicturesDrawAsMaskedDrawsDo)
{
    struct {
        const char *what;
        int w, h, hole_x, hole_y;  // hole: one pixel of the mask colour, -1 for none
    } cases[] = {
        {"a full-window picture without holes", 800, 600, -1, -1},
        {"a hole in the first word", 800, 600, 2, 0},
        {"a hole in the last row", 800, 600, 517, 599},
        {"a hole among the last pixels of an odd width", 803, 20, 802, 7},
        {"narrower than four pixels", 3, 5, 1, 4},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        BITMAP *pic = create_bitmap(c.w, c.h);
        stripes(pic);
        if (c.hole_x >= 0)
            putpixel(pic, c.hole_x, c.hole_y, bitmap_mask_color(pic));
        BITMAP *drawn = create_bitmap(800, 600), *want = create_bitmap(800, 600);
        clear_to_color(drawn, makecol(10, 200, 30));
        clear_to_color(want, makecol(10, 200, 30));
        draw_picture(drawn, pic, 0, 0);
        draw_sprite(want, pic, 0, 0);
        EXPECT_EQ(first_difference(drawn, want), "");
        destroy_bitmap(pic);
        destroy_bitmap(drawn);
        destroy_bitmap(want);
    }
}

// The game state that a run of passes changes, for running the same passes
// twice from one start.
struct play_state {
    int stage, speed, points, breaks, glovex, lifeegg, leggx, leggy, birdx, birdc;
    int eggx, eggy, win, birdtouch;
    int xpos[CHICK_SLOTS];

    static play_state now()
    {
        play_state s{::stage, ::speed, ::points, ::breaks, ::glovex, ::lifeegg, ::leggx,
                     ::leggy, ::birdx, ::birdc, ::eggx, ::eggy, ::win, ::birdtouch, {}};
        for (int i = 0; i < CHICK_SLOTS; i++)
            s.xpos[i] = ::xpos[i];
        return s;
    }
    void restore() const
    {
        ::stage = stage; ::speed = speed; ::points = points; ::breaks = breaks;
        ::glovex = glovex; ::lifeegg = lifeegg; ::leggx = leggx; ::leggy = leggy;
        ::birdx = birdx; ::birdc = birdc; ::eggx = eggx; ::eggy = eggy; ::win = win;
        ::birdtouch = birdtouch;
        for (int i = 0; i < CHICK_SLOTS; i++)
            ::xpos[i] = xpos[i];
    }
};

// Level 3's playing passes up to the one that settles the egg in flight
// (the next egg comes from the random sequence, which the second run could
// not deal again), with a snapshot of the screen at each of a pass's two
// sleeps: eggt and moveboxer return right after theirs.
std::vector<BITMAP *> passes_on_screen(const play_state &start)
{
    start.restore();
    stretch_sprite(screen, DBMP(OBJ_FIELD), 0, 0, 800, 600);
    begin_field();
    std::vector<BITMAP *> shots;
    auto shoot = [&] {
        BITMAP *shot = create_bitmap(800, 600);
        blit(screen, shot, 0, 0, 0, 0, 800, 600);
        shots.push_back(shot);
    };
    for (int pass = 0; pass < 60; pass++) {
        xx = 3 * pass;
        yy = pass / 7;
        draw_sprite(playfield(), DBMP(OBJ_BADGE1 + stage - 1), 680, 505);
        print_time(771, 270);
        bool settles = !(eggy <= 469 && win == 0);
        eggt();
        shoot();
        moveboxer();
        shoot();
        if (settles)
            break;
        movechicken();
        check();
        if (lifeegg == 1) {
            life();
            lcheck();
        }
        movebird();
    }
    return shots;
}

TEST_F(Window, PlayFieldAtEverySleepIsWhatDrawingOnTheWindowShows)
{
    // The clock's callbacks would move its digits between the two runs.
    remove_int(inc_xx);
    remove_int(inc_yy);
    struct {
        const char *what;
        int glovex, eggx, eggy, leggx, leggy;
        bool right;
    } cases[] = {
        {"the egg falls past the basket and breaks", 500, 100, 380, 300, 300, false},
        {"the basket catches the egg and the life egg", 90, 100, 380, 95, 350, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        world_reset_state();
        stage = 3;
        speed = 3;
        glovex = c.glovex;
        eggx = c.eggx;
        eggy = c.eggy;
        lifeegg = 1;
        leggx = c.leggx;
        leggy = c.leggy;
        breaks = 4;
        birdx = 130;
        for (int i = 0; i < CHICK_SLOTS; i++)
            xpos[i] = 20 + 55 * i;
        key[KEY_RIGHT] = c.right;
        play_state start = play_state::now();

        std::vector<BITMAP *> direct = passes_on_screen(start);
        play_state after_direct = play_state::now();
        std::vector<BITMAP *> through_copy;
        {
            video_like window(16, 800, 600);
            screen_as as_screen(window.bmp);
            through_copy = passes_on_screen(start);
        }
        key[KEY_RIGHT] = 0;
        EXPECT_EQ(play_state::now().points, after_direct.points);
        EXPECT_EQ(play_state::now().breaks, after_direct.breaks);
        ASSERT_EQ(through_copy.size(), direct.size());
        ASSERT_GT(direct.size(), 20u);
        for (size_t i = 0; i < direct.size(); i++) {
            SCOPED_TRACE("sleep " + std::to_string(i));
            EXPECT_EQ(first_difference(through_copy[i], direct[i]), "");
            destroy_bitmap(direct[i]);
            destroy_bitmap(through_copy[i]);
        }
    }
}

}  // namespace
