// The chicks, the level-3 bird and the life egg.
#include "game.h"

namespace {

// The erase tile stretched over w x h. The tile is all black and black is
// not the mask colour, so a black box paints the same pixels, for a fraction
// of the cost of scaling a sprite across a band of the window.
void wipe(int x, int y, int w, int h)
{
    rectfill(playfield(), x, y, x + w - 1, y + h - 1, makecol(0, 0, 0));
}

}  // namespace

void movechicken()
{
    for (int &slot : xpos) {
        int x = slot;
        if (x == 0 || x > 599) {
            slot = 0;
            continue;
        }
        // The wipe runs to the window's right edge, over anything drawn there.
        wipe(x - 5, 425, 800, 50);
        stretch_sprite(playfield(), chicken23, x, 425, 50, 40);
        slot = x + 5;
        if (x >= 586)
            wipe(0, 425, 800, 40);
    }
}

void movebird()
{
    birdc++;
    wipe(birdx, birdy, 50, 44);
    if (birdx > 50)
        birdx -= 5;
    else
        birdx = 550;
    if (birdc <= 4) {
        stretch_sprite(playfield(), bird4, birdx, birdy, 50, 44);
    } else {
        stretch_sprite(playfield(), bird5, birdx, birdy, 50, 44);
        if (birdc == 10)
            birdc = 0;
    }
}

void life()
{
    if (leggy <= 449) {
        leggy += 3;
        draw_sprite(playfield(), DBMP(OBJ_LIFE_EGG), leggx, leggy);
        draw_sprite(playfield(), blank, leggx, leggy - 38);
    } else {
        draw_sprite(playfield(), blank, leggx, leggy);
        lifeegg = 0;
        leggy = 120;
    }
}

void lcheck()
{
    if (leggx < glovex + 45 && leggx + 25 > glovex && leggy + 38 > glovey && lifeegg == 1) {
        if (breaks > 1)
            breaks--;
        int h = meter_height(breaks);
        rectfill(playfield(), 753, 35 + h, 788, 50 + h, makecol(120, 250, 120));
        draw_sprite(playfield(), blank, leggx, leggy);
        lifeegg = 0;
        leggy = 120;
    }
}
