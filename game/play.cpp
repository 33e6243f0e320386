// One level on the play field.
#include "game.h"

namespace {

// Another screen takes the window with all that the level drew on it; should
// that screen come back here, the window's copy takes up what it left.
void hand_over(void (*next)(int), int level)
{
    show_field();
    next(level);
    begin_field();
}

}  // namespace

void play(int level)
{
    stage = level;
    xx = 0;
    yy = 0;
    points = 0;
    breaks = 0;
    install_timer();
    set_timer();
    stretch_sprite(screen, DBMP(OBJ_FIELD), 0, 0, 800, 600);
    if (level > 1) {
        alfont_set_font_size(myfont, 44);
        alfont_textprintf_aa_ex(screen, myfont, 180, 565, makecol(255, 255, 0), -1,
                                "Press  E  for Life ");
    }
    // The passes draw into the window's copy, which must start from this.
    begin_field();
    rest(500);

    for (;;) {
        draw_sprite(playfield(), DBMP(OBJ_BADGE1 + level - 1), 680, 505);
        print_time(771, 270);
        if (key[KEY_A])
            speed = 2;

        // Both come before the egg moves: the egg that made the score 30 is
        // handed over still caught, and settles in the next level played.
        if (points == WIN_POINTS) {
            suctimes = xx;
            suctimem = yy;
            hand_over(win_inf, stage);
        } else if (breaks == LOSE_BREAKS) {
            hand_over(loose_inf1, stage);
        } else {
            eggt();
            moveboxer();
            movechicken();
            check();
            if (stage > 1) {
                if (key[KEY_E] && lifeegg == 0) {
                    leggx = game_rand() % 480;
                    lifeegg = 1;
                }
                if (lifeegg == 1) {
                    life();
                    lcheck();
                }
                if (stage == 3)
                    movebird();
            }
        }

        if (key[KEY_ESC]) {
            show_field();
            leave_to_menu();
            return;
        }
    }
}
