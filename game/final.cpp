// Start-up and shutdown of Kestrum Ovalon.
#include "game.h"
#include "../intro/intro.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The tests link this file as part of the game library and run start-up
// themselves, so there its main goes by another name.
#ifdef OVALON_LIBRARY
#define main ovalon_main
#endif

namespace {

// ALSA reports a missing sound card on stderr while Allegro probes for one;
// the game simply plays silent then.
void quiet_alsa(const char *, int, const char *, int, const char *, ...) {}

// Allegro's loader trusts every size in the file, so the bytes are walked
// first (datacheck.cpp); only a file that passes reaches load_datafile.
void check_datafile_bytes(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        startup_failure(path, strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        startup_failure(path, "not a regular file");
    const char *why = "too short to be an Allegro datafile";
    if (st.st_size > 0) {
        void *bytes = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes == MAP_FAILED)
            startup_failure(path, strerror(errno));
        why = datafile_fault((const unsigned char *)bytes, (size_t)st.st_size);
        munmap(bytes, (size_t)st.st_size);
    }
    close(fd);
    if (why)
        startup_failure(path, why);
}

// A font file cut short can still open and then draw nothing: every
// character the game writes must leave ink.
void check_font_draws(const char *path)
{
    static const char drawn[] = "0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    alfont_set_font_size(myfont, 30);
    BITMAP *glyph = create_bitmap(64, 64);
    if (!glyph)
        startup_failure("the font's test picture", "out of memory");
    int white = makecol(255, 255, 255);
    for (const char *c = drawn; *c; c++) {
        clear_to_color(glyph, makecol(0, 0, 0));
        char one[2] = {*c, 0};
        alfont_textout_aa_ex(glyph, myfont, one, 8, 8, white, -1);
        bool ink = false;
        for (int y = 0; y < glyph->h && !ink; y++)
            for (int x = 0; x < glyph->w && !ink; x++)
                ink = getpixel(glyph, x, y) != 0;
        if (!ink) {
            char why[48];
            snprintf(why, sizeof why, "draws nothing for the character '%c'", *c);
            startup_failure(path, why);
        }
    }
    destroy_bitmap(glyph);
}

// Allegro's X driver leaves allegro_error empty when it cannot connect: say
// which display was tried and what the system answered.
const char *display_fault(int error)
{
    static char why[200];
    const char *name = getenv("DISPLAY");
    if (*allegro_error)
        return allegro_error;
    if (!name || !*name)
        return "DISPLAY is not set";
    snprintf(why, sizeof why, "cannot be opened (DISPLAY=%s%s%s)", name,
             error ? ": " : "", error ? strerror(error) : "");
    return why;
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

void load_game_datafile(const char *path)
{
    check_datafile_bytes(path);
    datafile = load_datafile(path);
    if (!datafile)
        startup_failure(path, "not a readable Allegro datafile");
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
    check_font_draws("images/ActionIs.ttf");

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
    note_ignored_signals();

    // Debian's Allegro 4.4 keeps the 4.2 interface the game is written to, but
    // refuses a program that asks for 4.2.1 by number: ask for the headers' own.
    errno = 0;
    if (allegro_init() != 0)
        startup_failure("the X display", display_fault(errno));
    install_quit_handlers();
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
    steady_held_keys();

    loader();
    load_game_datafile("images/test.dat");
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
