// The two best-times screens: the menu's, with level tabs, and the one opened
// from the level-complete screen.
//
// Each pass reads the level's file afresh into show1 and draws a row as soon
// as it is read, so a row without a time leaves no gap.
#include "game.h"

#include <cstdlib>

namespace {

struct button {
    int hovered, normal, x, y;
};

const int hand_y[LAST_LEVEL] = {218, 255, 290};

void draw_row(const record &row, int y)
{
    int blue = makecol(0, 0, 255);
    int t = row.time;
    alfont_textprintf_aa_ex(buffer, myfont, 245, y, blue, -1, "%s", row.name);
    alfont_textprintf_aa_ex(buffer, myfont, 680, y, blue, -1, ":%2d", t % 60);
    alfont_textprintf_aa_ex(buffer, myfont, 630, y, blue, -1, ":%2d", t / 60 % 60);
    alfont_textprintf_aa_ex(buffer, myfont, 600, y, blue, -1, "%d", t / 3600);
}

void draw_rows()
{
    for (record &row : show1)
        row = record{};
    if (!fp)
        return;
    int pen = 150;
    for (int r = 0; r < an; r++) {
        read_row(fp, show1[r]);
        if (show1[r].time != 0) {
            draw_row(show1[r], pen);
            pen += 20;
            if (feof(fp))
                break;
        }
    }
}

// One pass up to the click tests; the sample goes to (x, y), and the result
// is whether the left button is down.
bool best_pass(int level, const button &first, const button &second, int &x, int &y)
{
    x = mouse_x;
    y = mouse_y;
    show_buffer();
    draw_picture(buffer, DBMP(OBJ_BEST_TIMES), 0, 0);
    draw_sprite(buffer, hand, 133, hand_y[level - 1]);
    fp = open_table(level);
    alfont_set_font_size(myfont, 20);
    draw_button(first.hovered, first.normal, first.x, first.y, x, y);
    draw_button(second.hovered, second.normal, second.x, second.y, x, y);
    draw_rows();
    if (fp)
        fclose(fp);
    fp = nullptr;
    draw_sprite(buffer, cursor, mouse_x, mouse_y);
    show_buffer();
    idle_pass();
    return left_button();
}

}  // namespace

void show_highscoredetails12(int level)
{
    const button back{OBJ_BACK_HOVER, OBJ_BACK, 290, 564}, play1{OBJ_PLAY_HOVER, OBJ_PLAY, 531, 564};
    // A tab opens a table only for a press that began here: the one that
    // opened this screen may still be down over the same tab.
    bool pressed_here = false;
    int x, y;
    while (!key[KEY_ESC]) {
        if (!best_pass(level, back, play1, x, y)) {
            pressed_here = true;
            continue;
        }
        if (inside(x, y, 104, 126, 218, 239)) {
            if (pressed_here)
                goto_best_times(1);
        } else if (inside(x, y, 104, 133, 253, 275)) {
            if (pressed_here)
                goto_best_times(2);
        } else if (inside(x, y, 104, 138, 289, 310)) {
            if (pressed_here)
                goto_best_times(3);
        } else if (inside(x, y, 11, 204, 5, 24)) {
            open_link_once(games_site());
        } else if (on_button(x, y, back.x, back.y)) {
            goto_menu();
        } else if (on_button(x, y, play1.x, play1.y)) {
            play(1);
        }
    }
    leave_to_menu();
}

void show_highscoredetails(int level)
{
    const button back{OBJ_BACK2_HOVER, OBJ_BACK2, 200, 540}, exit1{OBJ_EXIT_HOVER, OBJ_EXIT, 510, 540};
    int x, y;
    while (!key[KEY_ESC]) {
        if (!best_pass(level, back, exit1, x, y))
            continue;
        if (on_button(x, y, back.x, back.y))
            return;
        if (on_button(x, y, exit1.x, exit1.y))
            exit(1);
        if (inside(x, y, 11, 204, 5, 24))
            open_link_once(games_site());
    }
    leave_to_menu();
}
