// The level-complete and level-failed screens.
//
// Both copy the back buffer to the window at the start of a pass, so the
// panel first shows on the second pass, over whatever the buffer last held.
// Their buttons act when the left button is let go, on the position sampled
// at the start of the pass that saw it down. An ENTER or ESC already held when
// a screen opens (the ENTER that ended the name entry) is read only once it
// has been let go and pressed again, so the screen is not skipped.
#include "game.h"

#include <cstdlib>

namespace {

bool in_pointer_zone(int x, int y)
{
    return inside(x, y, 103, 640, 144, 430);
}

void pointer()
{
    draw_sprite(buffer, cursor, mouse_x, mouse_y);
}

// A hovered button carries the pointer on top of it.
void button(int hovered, int normal, int bx, int by, int x, int y)
{
    if (draw_button(hovered, normal, bx, by, x, y))
        pointer();
}

// The start of a pass of either screen: sample, pointer, copy, panel.
void begin_pass(BITMAP *panel, int &x, int &y)
{
    x = mouse_x;
    y = mouse_y;
    if (in_pointer_zone(x, y))
        pointer();
    show_buffer();
    draw_sprite(buffer, panel, 103, 144);
}

// True once a press seen in this pass has been let go.
bool released()
{
    if (!left_button())
        return false;
    while (left_button())
        idle_pass();
    return true;
}

[[noreturn]] void next_level(int level)
{
    xx = 0;
    yy = 0;
    install_timer();
    goto_level(level + 1);
}

void complete_passes(held_keys &held, int level, BITMAP **frames, int count, int h, int m,
                     int s)
{
    int frame = 0;
    int x, y;
    while (!key_fresh(held, KEY_ESC)) {
        begin_pass(win234, x, y);
        if (level < LAST_LEVEL) {
            button(OBJ_NEXT_HOVER, OBJ_NEXT, 160, 351, x, y);
            button(OBJ_REPLAY_HOVER, OBJ_REPLAY, 400, 351, x, y);
            button(OBJ_BEST_HOVER, OBJ_BEST, 160, 390, x, y);
            button(OBJ_EXIT_HOVER, OBJ_EXIT, 400, 390, x, y);
        } else {
            button(OBJ_BEST_HOVER, OBJ_BEST, 160, 370, x, y);
            button(OBJ_EXIT_HOVER, OBJ_EXIT, 400, 370, x, y);
        }
        if (key_fresh(held, KEY_ENTER)) {
            if (level == LAST_LEVEL)
                exit(1);
            next_level(level);
        }
        alfont_set_font_size(myfont, 29);
        alfont_textprintf_aa_ex(buffer, myfont, 425, 240, makecol(255, 255, 0), -1,
                                "%d : %d : %d", h, m, s);
        // A picture of fewer than two frames stays on what it has.
        if (frame < count)
            draw_sprite(buffer, frames[frame], 160, 159);
        rest(20);
        if (count >= 2 && ++frame == count)
            frame = 1;
        if (!released())
            continue;
        if (level < LAST_LEVEL) {
            if (on_button(x, y, 400, 390))
                exit(1);
            else if (on_button(x, y, 160, 351))
                next_level(level);
            else if (on_button(x, y, 160, 390))
                show_highscoredetails(level);
            else if (on_button(x, y, 400, 351))
                goto_level(level);
        } else {
            if (on_button(x, y, 160, 370))
                show_highscoredetails(level);
            else if (on_button(x, y, 400, 370))
                exit(1);
        }
    }
    leave_to_menu();
}

}  // namespace

void win_inf1(int level)
{
    held_keys held;
    note_held_keys(held);
    BITMAP **frames = nullptr;
    int *delays = nullptr;
    int count = algif_load_animation("images/fly.gif", &frames, &delays);
    yy = 0;
    xx = 0;
    int hours = suctimem / 60, minutes = suctimem % 60, seconds = suctimes % 60;
    play_sample(DSMP(OBJ_COMPLETE_SOUND), 255, pan, 1000, 0);
    // The copy lives as long as this screen, also when a move unwinds it.
    try {
        complete_passes(held, level, frames, count, hours, minutes, seconds);
    } catch (...) {
        algif_destroy_animation(frames, delays, count);
        throw;
    }
    algif_destroy_animation(frames, delays, count);
}

void loose_inf1(int level)
{
    held_keys held;
    note_held_keys(held);
    play_sample(DSMP(OBJ_FAILED_SOUND), 255, pan, 1000, 0);
    int x, y;
    while (!key_fresh(held, KEY_ESC)) {
        begin_pass(loose, x, y);
        idle_pass();
        button(OBJ_REPLAY_HOVER, OBJ_REPLAY, 210, 351, x, y);
        button(OBJ_EXIT_HOVER, OBJ_EXIT, 400, 380, x, y);
        if (key_fresh(held, KEY_ENTER))
            goto_level(level);
        if (!released())
            continue;
        if (on_button(x, y, 400, 380))
            exit(1);
        else if (on_button(x, y, 210, 351))
            goto_level(level);
    }
    leave_to_menu();
}
