/*
 * Builds the test world: world_init starts Allegro once with a memory bitmap as the screen, then
 * world_fake_assets or world_real_assets fill the game's image globals and datafile, and
 * world_reset_state puts the play globals back to their starting values. A per-process temporary
 * root is made during static initialisation and passed to children through an environment
 * variable. Every folder that world_tmpdir makes lives inside it, and the root is removed at exit
 * only by the process that created it. world_enter_tmpdir records the working folder so that
 * world_leave_tmpdir can return to it.
 */
#include "world.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Set on the first world_init call and never cleared, so Allegro is installed at most once per
// process.
bool started;

BITMAP *flat(int w, int h, int r, int g, int b)
{
    // makecol and create_bitmap follow the current colour depth, so these pictures are 16-bit only
    // after world_init has set that depth.
    BITMAP *bmp = create_bitmap(w, h);
    clear_to_color(bmp, makecol(r, g, b));
    return bmp;
}

SAMPLE *silence()
{
    // 64 mono 16-bit samples at 22050 Hz; each sample takes two bytes, hence the 64 * 2 bytes
    // zeroed.
    SAMPLE *s = create_sample(16, 0, 22050, 64);
    memset(s->data, 0, 64 * 2);
    return s;
}

const char *font_path()
{
    static const char *const candidates[] = {
        OVALON_DATA_DIR "/images/ActionIs.ttf",
        "/usr/share/fonts/opentype/dosis/Dosis-SemiBold.otf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const char *p : candidates)
        if (access(p, R_OK) == 0)
            return p;
    // When no candidate is readable, the second path is returned anyway.
    return candidates[1];
}

}  // namespace

void world_init()
{
    if (started)
        return;
    started = true;
    // A busy X server may turn a connection away for a moment: try again for
    // half a minute before giving up.
    for (int tries = 0; install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0; tries++) {
        fprintf(stderr, "world_init: no X display yet (%s)\n", allegro_error);
        if (tries == 300) {
            fprintf(stderr, "world_init: Allegro needs an X display (run under Xvfb)\n");
            abort();
        }
        usleep(100000);
    }
    algif_init();
    alfont_init();
    install_keyboard();
    install_timer();
    install_mouse();
    // Set before the screen is made, so the screen and every bitmap created afterwards are 16-bit.
    set_color_depth(16);
    screen = create_bitmap(800, 600);
    clear_to_color(screen, makecol(0, 0, 0));
}

void world_fake_assets()
{
    world_init();
    // Static, so the datafile global still points at live storage after return; the extra slot
    // holds the DAT_END terminator.
    static DATAFILE fake[DATAFILE_OBJECTS + 1];
    struct { int index, w, h; } sizes[] = {
        {OBJ_CREDITS, 800, 600}, {OBJ_NAME_ENTRY, 800, 600}, {OBJ_BEST_TIMES, 800, 600},
        {OBJ_MENU, 800, 600}, {OBJ_INSTRUCTIONS, 800, 600}, {OBJ_FIELD, 800, 600},
        {OBJ_EGG, 30, 38}, {OBJ_LIFE_EGG, 30, 38}, {OBJ_TOUCHED_EGG, 30, 38},
        {OBJ_BASKET, 61, 51}, {OBJ_CLOCK_PANEL, 140, 60},
        {OBJ_BADGE1, 100, 60}, {OBJ_BADGE1 + 1, 100, 60}, {OBJ_BADGE1 + 2, 100, 60},
    };
    for (int i = 0; i < DATAFILE_OBJECTS; i++) {
        fake[i].type = DAT_BITMAP;
        fake[i].size = 0;
        fake[i].prop = nullptr;
        // Objects missing from sizes default to BUTTON_W by BUTTON_H; the four sound indices below
        // get silent samples instead of pictures.
        int w = BUTTON_W, h = BUTTON_H;
        for (auto &s : sizes)
            if (s.index == i)
                w = s.w, h = s.h;
        if (i == OBJ_CATCH_SOUND || i == OBJ_BREAK_SOUND || i == OBJ_FAILED_SOUND ||
            i == OBJ_COMPLETE_SOUND) {
            fake[i].type = DAT_SAMPLE;
            fake[i].dat = silence();
        } else {
            // Distinct colours, so a test can tell which object was drawn where.
            fake[i].dat = flat(w, h, 40 + i * 6, 200 - i * 5, 20 + i * 7);
        }
    }
    fake[DATAFILE_OBJECTS].type = DAT_END;
    fake[DATAFILE_OBJECTS].dat = nullptr;
    datafile = fake;

    buffer = create_bitmap(800, 600);
    blank = flat(30, 38, 0, 0, 0);
    chicken23 = flat(50, 40, 255, 240, 80);
    omelet = flat(40, 20, 255, 200, 0);
    bird4 = flat(50, 44, 90, 60, 200);
    bird5 = flat(50, 44, 60, 90, 200);
    for (int d = 0; d < 10; d++)
        tim[d] = flat(16, 20, 10 + d * 20, 250, 10 + d * 20);
    pt = flat(8, 15, 255, 0, 0);
    cursor = flat(12, 18, 255, 255, 255);
    hand = flat(30, 20, 200, 150, 100);
    win234 = flat(538, 287, 30, 120, 30);
    loose = flat(538, 287, 120, 30, 30);
    // The font is loaded on the first call only and kept across calls, but its size is set to 30
    // on every call.
    if (!myfont)
        myfont = alfont_load_font(font_path());
    alfont_set_font_size(myfont, 30);
    // Reset after the assets, so each test that starts from fake assets also starts from the
    // starting play state.
    world_reset_state();
}

bool world_real_assets()
{
    world_init();
    std::string dir = OVALON_DATA_DIR;
    if (access((dir + "/images/test.dat").c_str(), R_OK) != 0)
        return false;
    char here[4096];
    // The loader and load_game_datafile use relative paths such as images/test.dat, so they run
    // from inside the data folder. The earlier folder is restored afterwards, and false comes back
    // if returning fails or no datafile was loaded.
    if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0)
        return false;
    loader();
    load_game_datafile("images/test.dat");
    return chdir(here) == 0 && datafile;
}

void world_reset_state()
{
    // These are the same values the startup test expects from a freshly started process, so a
    // reset test begins where the game does.
    stage = 1; speed = 6; points = 0; breaks = 0;
    glovex = 300; glovey = 465;
    for (int &x : xpos) x = 0;
    lifeegg = 0; leggx = 100; leggy = 120;
    birdx = 550; birdy = 200; birdc = 0;
    xx = 0; yy = 0; suctimes = 0; suctimem = 0;
    eggx = 120; eggy = 120; win = 0; birdtouch = 0;
    desvalue = 0; name1[0] = 0;
    for (record &r : show1) r = record{};
    world_release_input();
}

void world_release_input()
{
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    // Also drops buffered keypresses that clearing key[] alone would leave queued.
    clear_keybuf();
    mouse_b = 0;
}

int pixel(int x, int y)
{
    // Reads whatever screen points at now, which may be a bitmap swapped in by screen_as.
    return getpixel(screen, x, y);
}

namespace {

// Every folder a test process makes lives in one root of its own, removed
// when the process ends. A death test's child, started again from the top,
// finds the root in its environment and works inside it, leaving its
// removal to the parent; so does a forked child, by its process id.
const char *const ROOT_VARIABLE = "OVALON_TEST_ROOT";
std::string root;
pid_t root_owner;

void remove_root()
{
    // A forked or re-run child holds the same path but a different pid, so its exit leaves the
    // folder for the parent to remove.
    if (getpid() != root_owner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

const std::string &test_root()
{
    if (!root.empty())
        return root;
    const char *inherited = getenv(ROOT_VARIABLE);
    // A death-test child, which runs the binary again from the top, finds the parent's root here
    // and does not make its own.
    if (inherited && *inherited) {
        root = inherited;
        return root;
    }
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ovalon-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the writable buffer &tmpl[0] is passed.
    if (!mkdtemp(&tmpl[0])) {
        perror("the tests' temporary folder");
        abort();
    }
    root = tmpl;
    root_owner = getpid();
    setenv(ROOT_VARIABLE, root.c_str(), 1);
    atexit(remove_root);
    return root;
}

// Made before any test runs, so that every child inherits it.
const bool root_made = !test_root().empty();

}  // namespace

const char *world_tmpdir()
{
    // Each call makes a new subfolder and overwrites this string, so the returned pointer stays
    // valid only until the next call; if mkdtemp fails, the root itself is returned.
    static std::string dir;
    std::string tmpl = test_root() + "/XXXXXX";
    const char *made = mkdtemp(&tmpl[0]);
    dir = made ? made : test_root();
    return dir.c_str();
}

namespace {
std::string started_in;
}

bool world_enter_tmpdir()
{
    char here[4096];
    if (!getcwd(here, sizeof here))
        return false;
    // Each enter overwrites the remembered folder, so leave returns to the most recent one;
    // calling leave without an earlier enter does nothing.
    started_in = here;
    return chdir(world_tmpdir()) == 0;
}

void world_leave_tmpdir()
{
    if (!started_in.empty() && chdir(started_in.c_str()) != 0)
        perror("world_leave_tmpdir");
}
