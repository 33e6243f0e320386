// The least an Allegro 4 program does to show the game's window: the same
// drivers and window as the game's start-up, one frame of one colour, then a
// rest of 10 ms a pass until it is killed. The floor that the game's start-up
// and its waiting screens are measured against.
#include <allegro.h>

int main()
{
    if (allegro_init() != 0)
        return 2;
    install_keyboard();
    install_timer();
    install_mouse();
    install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
        return 2;
    set_window_title(" KESTRUM OVALON ");
    clear_to_color(screen, makecol(255, 255, 255));
    for (;;)
        rest(10);
}
END_OF_MAIN()
