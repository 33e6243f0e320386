// The falling egg, the basket and the catch test.
#include "game.h"

namespace {

// The pink bar runs from y 35 down by meter_height(breaks): three breaks give 46 pixels, so the
// bar ends at y 81.
void draw_break_meter()
{
    rectfill(playfield(), 753, 35, 788, 35 + meter_height(breaks), makecol(250, 200, 220));
}

void hatch_chick()
{
    // The egg's x goes to the first free slot; when all ten chicks are walking, the catch hatches
    // none.
    for (int &slot : xpos)
        if (slot <= 0) {
            slot = eggx;
            return;
        }
}

void next_egg()
{
    // Every level draws this first value; levels 2 and 3 replace it.
    speed = game_rand() % 3 + 3;
    // Level 1 falls 3 to 5 pixels a pass, level 2 3 to 10, level 3 4 to 8.
    if (stage == 2)
        speed = game_rand() % 8 + 3;
    else if (stage == 3)
        speed = game_rand() % 5 + 4;
    eggx = game_rand() % 570;
    eggy = 120;
    win = 0;
}

}  // namespace

void eggt()
{
    acquire_screen();
    if (eggy <= 469 && win == 0) {
        eggy += speed;
        BITMAP *egg = stage == 3 && birdtouch == 1 ? DBMP(OBJ_TOUCHED_EGG) : DBMP(OBJ_EGG);
        draw_sprite(playfield(), egg, eggx, eggy);
        draw_sprite(playfield(), blank, eggx, eggy - 38);
    } else {
        // A touched egg counts the other way.
        if (birdtouch == 1) {
            // An uncaught touched egg turns from 0 to 1 and plays as a catch; a caught one becomes
            // 2, so the break branch takes back the point check() gave.
            win = win == 1 ? 2 : 1;
            birdtouch = 0;
        }
        if (win == 1) {
            play_sample(DSMP(OBJ_CATCH_SOUND), 255, CENTRE_PAN, 2000, 0);
            draw_sprite(playfield(), blank, eggx, eggy);
            hatch_chick();
        } else {
            play_sample(DSMP(OBJ_BREAK_SOUND), 155, CENTRE_PAN, 2000, 0);
            points--;
            rectfill(playfield(), 0, glovey, eggx + 50, glovey + 55, makecol(0, 0, 0));
            breaks++;
            draw_break_meter();
            draw_sprite(playfield(), omelet, eggx, eggy + 50);
            printpoint();
        }
        next_egg();
    }
    release_screen();
    field_rest(10);
}

void moveboxer()
{
    acquire_screen();
    rectfill(playfield(), glovex - 20, 400, glovex + 60, glovey + 50, makecol(0, 0, 0));
    draw_sprite(playfield(), DBMP(OBJ_BASKET), glovex, glovey);
    release_screen();
    if (key[KEY_LEFT] && glovex > 0)
        glovex -= 7;
    if (key[KEY_RIGHT] && glovex <= 549)
        glovex += 7;
    field_rest(3);
}

void check()
{
    // The basket's 45 pixels overlap the egg's 20 and the egg's foot is past the basket top; win 0
    // scores each egg once.
    if (glovex + 45 > eggx && eggx + 20 > glovex && eggy + 38 > glovey && win == 0) {
        win = 1;
        points++;
        printpoint();
    }
    if (stage == 3 && birdx > eggx - 15 && birdx - eggx <= 39 && birdy < eggy + 38 &&
        eggy - birdy <= 39)
        birdtouch = 1;
}
