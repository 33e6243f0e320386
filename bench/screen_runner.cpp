// Starts the game as its main does, with the data folder as the working
// folder, and runs one screen in the real window, skipping the opening scene:
// the benchmarks measure that screen from outside the process.
//
//   ovalon-screen menu | credits | instructions | best | failed | name
#include "game.h"

#include <cstring>

int main(int argc, char **argv)
{
    const char *which = argc > 1 ? argv[1] : "menu";
    if (allegro_init() != 0)
        return 2;
    algif_init();
    alfont_init();
    install_keyboard();
    install_timer();
    keep_pace();
    install_mouse();
    install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
        return 2;
    set_window_title(" KESTRUM OVALON ");
    loader();
    datafile = load_datafile("images/test.dat");
    if (!datafile)
        return 2;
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
