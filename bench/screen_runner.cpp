// Starts the game as its main does, in a folder holding its images/ and
// sounds/, and runs one screen in the real window in place of the opening
// scene and the menu: the benchmarks measure that screen from outside.
//
//   ovalon-screen menu | credits | instructions | best | failed | name
#include "game.h"

#include <cstring>

int main(int argc, char **argv)
{
    const char *which = argc > 1 ? argv[1] : "menu";
    start_up();
    // A time that earned third place, as the name entry shows it.
    suctimes = 75;
    suctimem = 1;
    desvalue = 2;
    if (!strcmp(which, "credits"))
        show_credits();
    else if (!strcmp(which, "instructions"))
        show_instruction();
    else if (!strcmp(which, "best"))
        show_highscoredetails12(1);
    else if (!strcmp(which, "failed"))
        loose_inf1(1);
    else if (!strcmp(which, "name"))
        getname();
    else
        firstpage();
    return 0;
}
END_OF_MAIN()
