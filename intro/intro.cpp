// The opening scene: a still background, a thunderclap with three flash
// frames about every seven seconds, and three birds flapping across the
// window while a fanfare loops, until a key is pressed.
#include "intro.h"
#include "game.h"

BITMAP *i1, *i2, *i3, *i4;
BITMAP *fly1, *fly2, *fly3;
BITMAP *buf;
SAMPLE *bgsound;
SAMPLE *bgsound2;
int bird = 0, bird1 = 0, bird2 = 0;
int pos1 = 100, pos2 = 100;

namespace {

// The scene cannot play without every one of its sounds, so a missing one
// stops start-up like any other asset of the game.
SAMPLE *scene_sound(const char *path)
{
    SAMPLE *spl = load_sample(path);
    if (!spl)
        startup_failure(path, "not a readable WAV sound");
    return spl;
}

}  // namespace

int birdie(int hold, int counter, int dx, int dy)
{
    // Wings at rest for `hold` passes, then one beat: up, up, rest, rest, down, down.
    BITMAP *frame;
    if (counter < hold)
        frame = fly2;
    else if (counter < hold + 2)
        frame = fly1;
    else if (counter < hold + 4)
        frame = fly2;
    else if (counter < hold + 6)
        frame = fly3;
    else {
        frame = fly2;
        counter = 0;
    }
    draw_sprite(buf, frame, pos1 + dx, pos2 + dy);
    return counter + 1;
}

void show_intro()
{
    i1 = load_picture("images/i.gif");
    i2 = load_picture("images/i1.gif");
    i3 = load_picture("images/i2.gif");
    i4 = load_picture("images/i3.gif");
    fly1 = load_picture("images/fly1.gif");
    fly2 = load_picture("images/fly2.gif");
    fly3 = load_picture("images/fly3.gif");

    // Every background covers it whole before it reaches the window.
    buf = create_bitmap(800, 600);
    if (!buf)
        startup_failure("the opening scene's back buffer", "out of memory");

    bgsound = scene_sound("sounds/fanfare.wav");
    play_sample(bgsound, 250, CENTRE_PAN, 2000, 1);
    bgsound2 = scene_sound("sounds/storm.wav");
    play_sample(bgsound2, 255, CENTRE_PAN, 1000, 0);

    int scene = 0;
    while (!keypressed()) {
        if (scene <= 6599)
            draw_sprite(buf, i1, 0, 0);
        else if (scene == 6600) {
            draw_sprite(buf, i2, 0, 0);
            play_sample(bgsound2, 255, CENTRE_PAN, 1000, 0);
        } else if (scene == 6700)
            draw_sprite(buf, i3, 0, 0);
        else if (scene == 6800)
            draw_sprite(buf, i4, 0, 0);
        else
            scene = 100;  // one pass over the last picture, then the still again

        bird = birdie(10, bird, 0, 0);
        bird1 = birdie(15, bird1, 45, 20);
        bird2 = birdie(20, bird2, 0, 40);

        pos1 += 2;
        if (pos1 > 799)
            pos1 = 0;

        draw_sprite(screen, buf, 0, 0);
        scene += 100;
        rest(100);

        // ENTER stands the scene still, so it has been let go before the menu reads it.
        while (key[KEY_ENTER])
            idle_pass();
    }

    stop_sample(bgsound);
    stop_sample(bgsound2);
}
