// Start-up and shutdown of Kestrum Ovalon.
#include "game.h"
#include "../intro/intro.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdlib>

// The tests link this file as part of the game library and run start-up
// themselves, so there its main goes by another name.
#ifdef OVALON_LIBRARY
#define main ovalon_main
#endif

namespace {

// ALSA reports a missing sound card on stderr while Allegro probes for one;
// the game simply plays silent then.
void quiet_alsa(const char *, int, const char *, int, const char *, ...) {}

bool is_sample(int i) { return i == OBJ_CATCH_SOUND || i == OBJ_BREAK_SOUND ||
                               i == OBJ_FAILED_SOUND || i == OBJ_COMPLETE_SOUND; }

void check_datafile(const char *path)
{
    if (!datafile)
        startup_failure(path, "not a readable Allegro datafile");
    int count = 0;
    while (datafile[count].type != DAT_END)
        count++;
    if (count < DATAFILE_OBJECTS)
        startup_failure(path, "holds fewer than 33 objects");
    for (int i = 0; i < DATAFILE_OBJECTS; i++) {
        if (i == OBJ_UNUSED)
            continue;
        int want = is_sample(i) ? DAT_SAMPLE : DAT_BITMAP;
        if (datafile[i].type != want || !datafile[i].dat) {
            char why[64];
            snprintf(why, sizeof why, "object %d is not a %s", i,
                     want == DAT_SAMPLE ? "sample" : "bitmap");
            startup_failure(path, why);
        }
    }
}

}  // namespace

void startup_failure(const char *what, const char *why)
{
    // Say it on a terminal of its own: Allegro's shutdown comes after.
    fprintf(stderr, "kestrum-ovalon: cannot start: %s: %s\n", what, why);
    exit(2);
}

BITMAP *load_picture(const char *path)
{
    BITMAP *bmp = load_gif(path, nullptr);
    if (!bmp)
        startup_failure(path, "not a readable GIF picture");
    return bmp;
}

void loader()
{
    static const char *const digits[10] = {
        "images/0.gif", "images/1.gif", "images/2.gif", "images/3.gif", "images/4.gif",
        "images/5.gif", "images/6.gif", "images/7.gif", "images/8.gif", "images/9.gif",
    };

    clear_to_color(screen, makecol(0, 0, 0));
    buffer = create_bitmap(800, 600);
    if (!buffer)
        startup_failure("the back buffer", "out of memory");

    chicken23 = load_picture("images/duck2.gif");
    omelet = load_picture("images/omelet.gif");
    bird4 = load_picture("images/bird1.gif");
    bird5 = load_picture("images/bird2.gif");
    for (int d = 0; d < 10; d++)
        tim[d] = load_picture(digits[d]);
    pt = load_picture("images/red.gif");
    cursor = load_picture("images/cursor.gif");
    hand = load_picture("images/hand.gif");
    win234 = load_picture("images/win.gif");
    loose = load_picture("images/loose.gif");

    myfont = alfont_load_font("images/ActionIs.ttf");
    if (!myfont)
        startup_failure("images/ActionIs.ttf", "not a readable TrueType font");

    blank = create_bitmap(30, 38);
    if (!blank)
        startup_failure("the erase tile", "out of memory");
    rectfill(blank, 0, 0, 30, 38, makecol(0, 0, 0));

    alfont_set_font_size(myfont, 30);
    for (int &slot : xpos)
        slot = 0;
}

void release()
{
    alfont_destroy_font(myfont);
    destroy_bitmap(DBMP(OBJ_EGG));
    destroy_bitmap(DBMP(OBJ_BASKET));
    destroy_bitmap(omelet);
}

void start_up()
{
    snd_lib_error_set_handler(quiet_alsa);

    // Debian's Allegro 4.4 keeps the 4.2 interface the game is written to, but
    // refuses a program that asks for 4.2.1 by number: ask for the headers' own.
    if (allegro_init() != 0)
        startup_failure("the X display", *allegro_error ? allegro_error
                        : getenv("DISPLAY") ? "cannot be opened" : "DISPLAY is not set");
    algif_init();
    alfont_init();
    install_keyboard();
    install_timer();
    keep_pace();
    install_mouse();
    install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
        startup_failure("the 800x600 window", allegro_error);
    set_window_title(" KESTRUM OVALON ");

    loader();
    datafile = load_datafile("images/test.dat");
    check_datafile("images/test.dat");
}

int main(void)
{
    start_up();
    show_intro();
    run_screens();

    release();
    alfont_exit();
    allegro_exit();
    return 0;
}
END_OF_MAIN()
