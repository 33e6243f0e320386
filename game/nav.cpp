// Moving between screens.
//
// Screens call the screens they open, and a call returns to the screen that
// made it. Some moves would nest one call deeper every time without end: ESC
// leaving to the menu, a Back that shows a new menu, a level started from a
// level-end screen and a level tab of a best-times screen. Those unwind
// instead, down to run_screens, which then starts the screen asked for; so the
// depth of calls stays small however long a player plays.
//
// Link areas act while the button is down, on screens that never sleep: a
// link opens once per press, and the next opens only after a release.
#include "game.h"
#include "../kits/link.h"

#include <atomic>
#include <cstdlib>

namespace {

// A link opened during the press now held.
std::atomic<int> link_latched;

// A release while no screen reads the button (during a level, say) still
// ends the press; Allegro's mouse driver calls this on its own thread.
void note_release(int flags)
{
    if (flags & MOUSE_FLAG_LEFT_UP)
        link_latched = 0;
}

const char *setting(const char *env, const char *built_in)
{
    const char *value = getenv(env);
    return value && *value ? value : built_in;
}

}  // namespace

int left_button()
{
    if (!mouse_callback)
        mouse_callback = note_release;
    int down = mouse_b & 1;
    if (!down)
        link_latched = 0;
    return down;
}

void open_link_once(const char *address)
{
    if (link_latched)
        return;
    link_latched = 1;
    open_url(address);
}

const char *games_site()
{
    return setting("KESTRUM_OVALON_GAMES_SITE", OVALON_GAMES_SITE);
}

const char *company_site()
{
    return setting("KESTRUM_OVALON_COMPANY_SITE", OVALON_COMPANY_SITE);
}

void leave_to_menu()
{
    if (!key[KEY_ESC])
        return;
    while (key[KEY_ESC])
        idle_pass();
    goto_menu();
}

// Screens that wait for the player would otherwise redraw an unchanged
// picture as fast as the processor allows.
void idle_pass()
{
    rest(IDLE_REST_MS);
}

void note_held_keys(held_keys &held)
{
    for (int k = 0; k < KEY_MAX; k++)
        held.down[k] = key[k] != 0;
}

void forget_released_keys(held_keys &held)
{
    for (int k = 0; k < KEY_MAX; k++)
        if (!key[k])
            held.down[k] = false;
}

bool key_fresh(held_keys &held, int scancode)
{
    bool down = key[scancode] != 0;
    if (!down)
        held.down[scancode] = false;
    return down && !held.down[scancode];
}

void goto_level(int level)
{
    throw next_screen{TO_LEVEL, level};
}

void goto_best_times(int level)
{
    throw next_screen{TO_BEST_TIMES, level};
}

void goto_menu()
{
    throw next_screen{TO_MENU, 0};
}

bool inside(int x, int y, int x0, int x1, int y0, int y1)
{
    return x0 <= x && x <= x1 && y0 <= y && y <= y1;
}

bool on_button(int x, int y, int bx, int by)
{
    return inside(x, y, bx, bx + BUTTON_W - 1, by, by + BUTTON_H - 1);
}

bool draw_button(int hovered, int normal, int bx, int by, int x, int y)
{
    bool over = on_button(x, y, bx, by);
    draw_sprite(buffer, DBMP(over ? hovered : normal), bx, by);
    return over;
}

void run_screens()
{
    next_screen next{TO_MENU, 0};
    for (;;) {
        try {
            switch (next.kind) {
            case TO_MENU:
                // A menu returns only after its ENTER path, and that ends the game.
                firstpage();
                return;
            case TO_LEVEL:
                play(next.level);
                break;
            case TO_BEST_TIMES:
                show_highscoredetails12(next.level);
                break;
            }
            // A screen that returns here has nothing left beneath it but the menu.
            next = {TO_MENU, 0};
        } catch (const next_screen &asked) {
            next = asked;
        }
    }
}
