// The name-entry screen of a time that earned a place.
//
// It waits, redrawing, until a key is in the buffer, then takes keys with
// readkey until ENTER. name1 is only overwritten once a character is
// accepted, so leaving at once keeps the name of the run's last entry.
// Characters of a key that was already down when the screen opened (a game
// key held through the winning catch, repeating) are dropped until that key
// has been let go; they neither type nor start the typing.
#include "game.h"

#include <cstdlib>

namespace {

void draw_time_and_place()
{
    int hours = suctimem / 60, minutes = suctimem % 60, seconds = suctimes % 60;
    int yellow = makecol(255, 255, 0);
    alfont_set_font_size(myfont, 30);
    alfont_textprintf_aa_ex(buffer, myfont, 350, 235, yellow, -1, "%d: %d :%d ", hours, minutes,
                            seconds);
    alfont_textprintf_aa_ex(buffer, myfont, 484, 171, yellow, -1, "%d", desvalue + 1);
}

void append(int &count, char c)
{
    if (count == NAME_CHARS)
        return;
    name1[count++] = c;
    name1[count] = 0;
    show(name1);
}

// The next key in the buffer that was not held since the opening, or 0 when
// the buffer holds no other. A held key counts as let go only once the buffer
// is empty, so repeats it queued before its release are dropped too.
int fresh_key(held_keys &held)
{
    while (keypressed()) {
        int k = readkey();
        unsigned scancode = unsigned(k) >> 8;
        if (scancode >= KEY_MAX || !held.down[scancode])
            return k;
    }
    forget_released_keys(held);
    return 0;
}

}  // namespace

void show(const char *name)
{
    draw_picture(buffer, DBMP(OBJ_NAME_ENTRY), 0, 0);
    draw_time_and_place();
    alfont_set_font_size(myfont, 25);
    alfont_textprintf_aa_ex(buffer, myfont, 274, 343, makecol(255, 255, 0), -1, "%s", name);
    draw_sprite(buffer, cursor, xp, 231);
    show_buffer();
}

char *getname()
{
    held_keys held;
    note_held_keys(held);
    clear_bitmap(screen);
    clear_keybuf();
    // Waiting: the first key is taken here and handled by the typing below.
    int k;
    for (;;) {
        if (key[KEY_ESC])
            return name1;
        int x = mouse_x, y = mouse_y;
        if ((k = fresh_key(held)) != 0)
            break;
        draw_picture(buffer, DBMP(OBJ_NAME_ENTRY), 0, 0);
        draw_time_and_place();
        draw_sprite(buffer, cursor, mouse_x, mouse_y);
        show_buffer();
        idle_pass();
        if (left_button() && inside(x, y, 563, 788, 575, 593))
            open_link_once(games_site());
    }
    int count = 0;
    bool first_space = true;
    for (;; k = 0) {
        while (k == 0 && (k = fresh_key(held)) == 0)
            idle_pass();
        int c = k & 0xff;
        if (k >> 8 == KEY_ENTER)
            return name1;
        // A key read with ESC down, ESC itself included, ends the game.
        if (key[KEY_ESC])
            exit(1);
        if (c == ' ' && first_space) {
            first_space = false;
        } else if (c >= 'a' && c <= 'z') {
            append(count, (char)(c - 32));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
            append(count, (char)c);
        } else if (c == 8 && count > 0) {
            name1[--count] = 0;
            show(name1);
        }
    }
}
