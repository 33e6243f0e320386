// The main menu and the two information screens it opens.
#include "game.h"

#include <cstdlib>

namespace {

// Acts on the first menu hot spot holding the sample, if any.
void menu_click(int x, int y)
{
    if (inside(x, y, 46, 264, 407, 423))
        show_instruction();
    else if (inside(x, y, 109, 264, 447, 470))
        show_credits();
    else if (inside(x, y, 68, 264, 499, 517))
        show_highscoredetails12(1);
    else if (inside(x, y, 142, 264, 523, 566))
        exit(1);
    else if (inside(x, y, 0, 267, 0, 42))
        open_link_once(games_site());
    else if (inside(x, y, 287, 566, 430, 561))
        play(1);
}

}  // namespace

void firstpage()
{
    for (;;) {
        if (key[KEY_ENTER])
            break;
        if (key[KEY_ESC])
            exit(1);
        draw_picture(buffer, DBMP(OBJ_MENU), 0, 0);
        int x = mouse_x, y = mouse_y;
        if (left_button())
            menu_click(x, y);
        // Where a screen opened from here returned, its picture gets this one copy.
        draw_sprite(buffer, cursor, mouse_x, mouse_y);
        show_buffer();
        idle_pass();
    }
    // ENTER let go between the two reads starts nothing.
    if (key[KEY_ENTER])
        play(1);
}

void show_instruction()
{
    while (!key[KEY_ESC]) {
        // The copy comes first, so the window shows the previous pass.
        show_buffer();
        draw_picture(buffer, DBMP(OBJ_INSTRUCTIONS), 0, 0);
        int x = mouse_x, y = mouse_y;
        draw_button(OBJ_BACK_HOVER, OBJ_BACK, 600, 480, x, y);
        draw_button(OBJ_PLAY_HOVER, OBJ_PLAY, 600, 525, x, y);
        draw_sprite(buffer, cursor, mouse_x, mouse_y);
        if (left_button()) {
            if (on_button(x, y, 600, 480))
                return;
            if (on_button(x, y, 600, 525))
                play(1);
        }
        idle_pass();
    }
    leave_to_menu();
}

void show_credits()
{
    while (!key[KEY_ESC]) {
        draw_picture(buffer, DBMP(OBJ_CREDITS), 0, 0);
        int x = mouse_x, y = mouse_y;
        draw_button(OBJ_BACK_HOVER, OBJ_BACK, 588, 517, x, y);
        if (left_button()) {
            if (on_button(x, y, 588, 517))
                break;
            if (inside(x, y, 11, 216, 15, 25))
                open_link_once(games_site());
            else if (inside(x, y, 17, 351, 548, 567))
                open_link_once(company_site());
        }
        draw_sprite(buffer, cursor, mouse_x, mouse_y);
        show_buffer();
        idle_pass();
    }
    // After Back as after ESC: only an ESC still held shows a new menu.
    leave_to_menu();
}
