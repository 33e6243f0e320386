// The play clock and the score, drawn on the right of the play field.
#include "game.h"

#include <cmath>
#include <cstdio>

// Both run on Allegro's timer thread: they only count.
void inc_xx() { xx++; }
void inc_yy() { yy++; }

void set_timer()
{
    // Registering a callback again keeps the period it has begun, so a level
    // would get its first second or minute early; start both afresh.
    remove_int(inc_xx);
    remove_int(inc_yy);
    install_int(inc_xx, 1000);
    install_int_ex(inc_yy, 71590860);  // 60 s of 1193181 ticks
}

namespace {

void digit(int d, int x, int y)
{
    stretch_sprite(playfield(), tim[d], x, y, 16, 20);
}

// The clock shows a counter modulo 60; fmod keeps that in 0..59 for any
// value a counter may hold, so a digit is always one of tim[0..9].
int sixty(int counter)
{
    return (int)fmod((double)counter, 60.0);
}

// Two digits with the units at x: a leading zero `lead` pixels to their left
// below 10, the tens `step` pixels to their left from 10 on.
void two_digits(int v, int x, int y, int lead, int step)
{
    if (v == 0)
        digit(0, x, y);
    if (v <= 9)
        digit(0, x - lead, y);
    while (v > 0) {
        digit(v % 10, x, y);
        x -= step;
        v /= 10;
    }
}

}  // namespace

void print_time(int x, int y)
{
    draw_sprite(playfield(), DBMP(OBJ_CLOCK_PANEL), 653, 236);
    two_digits(sixty(xx.load()), x, y, 18, 22);
    stretch_sprite(playfield(), pt, x - 25, y, 8, 15);
    two_digits(sixty(yy.load()), x - 40, y, 19, 25);
}

void printpoint()
{
    // Room for any int: levels with life eggs can go far below -99.
    char text[12];
    snprintf(text, sizeof text, "%d", points);
    alfont_set_font_size(myfont, 34);
    alfont_textout_ex(playfield(), myfont, "       ", 725, 349, makecol(255, 0, 0), makecol(0, 0, 0));
    alfont_textout_ex(playfield(), myfont, text, 725, 349, makecol(255, 230, 0), makecol(0, 0, 0));
    alfont_set_font_size(myfont, 30);
}
