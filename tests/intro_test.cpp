// The opening scene on the real Allegro library. Its pictures and sounds are
// flat-colour GIFs and silent WAVs written into a temporary folder, so every
// pixel tells which picture was drawn there. The memory screen notes each copy
// of the scene's buffer (one per pass) and a recording sound device notes each
// sample started.
#include <gtest/gtest.h>
#include "drive.h"
#include "intro.h"

#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// --- fixtures on disk -------------------------------------------------------

struct rgb { int r, g, b; };

// Exact in 16-bit colour, and all different.
const rgb STILL = {0, 128, 0}, FLASH = {248, 248, 248}, FADE1 = {160, 160, 160},
          FADE2 = {80, 80, 80}, WINGS_UP = {248, 0, 0}, WINGS_REST = {0, 0, 248},
          WINGS_DOWN = {248, 248, 0};

enum { BIRD_W = 30, BIRD_H = 16 };
enum { FANFARE_RATE = 11025, STORM_RATE = 8000 };

// A w x h GIF of one colour; with `clear_right`, its last column is transparent.
void write_gif(const char *path, int w, int h, rgb c, bool clear_right)
{
    int err = 0;
    GifFileType *gif = EGifOpenFileName(path, false, &err);
    ASSERT_NE(gif, nullptr) << path;
    GifColorType colours[2] = {{(GifByteType)c.r, (GifByteType)c.g, (GifByteType)c.b}, {255, 0, 255}};
    ColorMapObject *map = GifMakeMapObject(2, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    if (clear_right) {
        const GifByteType control[4] = {1, 0, 0, 1};  // colour 1 is transparent
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(w, 0);
    if (clear_right)
        line[w - 1] = 1;
    for (int y = 0; y < h; y++)
        EGifPutLine(gif, line.data(), w);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
}

void write_bytes(const char *path, const std::string &bytes)
{
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A mono 8-bit PCM WAV of silence.
void write_wav(const char *path, int rate, int frames)
{
    auto le = [](unsigned v, int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += char((v >> (8 * i)) & 0xff);
        return s;
    };
    std::string wav = "RIFF" + le(36 + frames, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) +
                      le(1, 2) + le(rate, 4) + le(rate, 4) + le(1, 2) + le(8, 2) + "data" +
                      le(frames, 4) + std::string(frames, char(128));
    write_bytes(path, wav);
}

void write_scene_files()
{
    ASSERT_EQ(mkdir("images", 0755), 0);
    ASSERT_EQ(mkdir("sounds", 0755), 0);
    write_gif("images/i.gif", 800, 600, STILL, false);
    write_gif("images/i1.gif", 800, 600, FLASH, false);
    write_gif("images/i2.gif", 800, 600, FADE1, false);
    write_gif("images/i3.gif", 800, 600, FADE2, false);
    write_gif("images/fly1.gif", BIRD_W, BIRD_H, WINGS_UP, true);
    write_gif("images/fly2.gif", BIRD_W, BIRD_H, WINGS_REST, true);
    write_gif("images/fly3.gif", BIRD_W, BIRD_H, WINGS_DOWN, true);
    write_wav("sounds/fanfare.wav", FANFARE_RATE, 2000);
    write_wav("sounds/storm.wav", STORM_RATE, 2000);
}

std::string name_of(int colour)
{
    const struct { rgb c; const char *name; } known[] = {
        {STILL, "i1"}, {FLASH, "i2"}, {FADE1, "i3"}, {FADE2, "i4"},
        {WINGS_UP, "fly1"}, {WINGS_REST, "fly2"}, {WINGS_DOWN, "fly3"},
    };
    for (auto &k : known)
        if (colour == makecol(k.c.r, k.c.g, k.c.b))
            return k.name;
    return "unknown";
}

// --- a sound device that keeps a log ----------------------------------------

struct started_sound {
    const SAMPLE *sample;
    int volume, pan, hz, playmode;
};

enum { DEVICE_VOICES = 16 };
struct {
    const SAMPLE *sample;
    int volume, pan, hz, playmode;
} device[DEVICE_VOICES];
std::vector<started_sound> started;

int dev_detect(int) { return TRUE; }
int dev_init(int, int) { return 0; }
void dev_exit(int) {}
void dev_init_voice(int v, const SAMPLE *s) { device[v] = {s, 0, 0, 0, 0}; }
void dev_release_voice(int v) { device[v].sample = nullptr; }
void dev_start_voice(int v)
{
    started.push_back({device[v].sample, device[v].volume, device[v].pan, device[v].hz,
                       device[v].playmode});
}
void dev_stop_voice(int) {}
void dev_loop_voice(int v, int mode) { device[v].playmode = mode; }
int dev_get_position(int) { return 0; }  // nothing ever finishes playing
void dev_set_position(int, int) {}
int dev_get_volume(int v) { return device[v].volume; }
void dev_set_volume(int v, int x) { device[v].volume = x; }
int dev_get_frequency(int v) { return device[v].hz; }
void dev_set_frequency(int v, int x) { device[v].hz = x; }
int dev_get_pan(int v) { return device[v].pan; }
void dev_set_pan(int v, int x) { device[v].pan = x; }

DIGI_DRIVER recorder = {
    AL_ID('R', 'E', 'C', 'D'), "recorder", "recorder", "recorder",
    DEVICE_VOICES, 0, DEVICE_VOICES, DEVICE_VOICES,
    dev_detect, dev_init, dev_exit, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    dev_init_voice, dev_release_voice, dev_start_voice, dev_stop_voice, dev_loop_voice,
    dev_get_position, dev_set_position,
    dev_get_volume, dev_set_volume, nullptr, nullptr,
    dev_get_frequency, dev_set_frequency, nullptr, nullptr,
    dev_get_pan, dev_set_pan, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int voices_in_use()
{
    int n = 0;
    for (int v = 0; v < 256; v++)
        if (voice_check(v))
            n++;
    return n;
}

int thunders()
{
    int n = 0;
    for (auto &s : started)
        if (s.sample == bgsound2)
            n++;
    return n;
}

// --- a screen that sees every pass ------------------------------------------

// What the buffer held when a pass copied it to the window.
struct pass_seen {
    int pos1, pos2;
    std::string background;  // far from the birds
    std::string trail;       // just left of the first bird: last pass's bird shows there
                             // only when no background was drawn
    std::string frames[3];   // the three birds, at their top-left corners
    std::string around[4];   // just outside those corners
    std::string through;     // the first bird's transparent column
    int thunders;            // thunder sounds started so far
};

std::vector<pass_seen> passes;
std::function<void(int)> on_pass;  // runs after each pass is noted, with its number
GFX_VTABLE *plain_vtable;
GFX_VTABLE noting_vtable;

void noting_draw_sprite(BITMAP *dst, BITMAP *src, int x, int y)
{
    plain_vtable->draw_sprite(dst, src, x, y);
    pass_seen p;
    p.pos1 = pos1;
    p.pos2 = pos2;
    int bx = pos1 - 2;  // where this pass drew the flock
    p.background = name_of(getpixel(src, 5, 590));
    p.trail = name_of(getpixel(src, bx - 1, 101));
    p.frames[0] = name_of(getpixel(src, bx, 100));
    p.frames[1] = name_of(getpixel(src, bx + 45, 120));
    p.frames[2] = name_of(getpixel(src, bx, 140));
    p.around[0] = name_of(getpixel(src, bx + 44, 120));
    p.around[1] = name_of(getpixel(src, bx + 45, 119));
    p.around[2] = name_of(getpixel(src, bx - 1, 140));
    p.around[3] = name_of(getpixel(src, bx, 139));
    p.through = name_of(getpixel(src, bx + BIRD_W - 1, 101));
    p.thunders = thunders();
    passes.push_back(p);
    if (on_pass)
        on_pass((int)passes.size());
}

void press(int scancode, int ascii) { simulate_keypress((scancode << 8) | ascii); }

class IntroScene : public testing::Test {
protected:
    void SetUp() override
    {
        world_init();
        world_release_input();
        ASSERT_TRUE(world_enter_tmpdir());
        write_scene_files();

        ASSERT_EQ(install_sound(DIGI_NONE, MIDI_NONE, nullptr), 0);
        digi_driver = &recorder;
        started.clear();

        plain_vtable = screen->vtable;
        noting_vtable = *plain_vtable;
        noting_vtable.draw_sprite = noting_draw_sprite;
        screen->vtable = &noting_vtable;
        passes.clear();
        on_pass = nullptr;
        clear_to_color(screen, makecol(8, 16, 24));

        bird = bird1 = bird2 = 0;
        pos1 = pos2 = 100;
    }

    void TearDown() override
    {
        screen->vtable = plain_vtable;
        remove_sound();
        // The game keeps these for the whole run; each test loads its own.
        for (BITMAP **b : {&i1, &i2, &i3, &i4, &fly1, &fly2, &fly3, &buf}) {
            if (*b)
                destroy_bitmap(*b);
            *b = nullptr;
        }
        for (SAMPLE **s : {&bgsound, &bgsound2}) {
            if (*s)
                destroy_sample(*s);
            *s = nullptr;
        }
        world_release_input();
        world_leave_tmpdir();
    }

    // The key that ended the scene is still waiting for the menu.
    void expect_waiting_key(int scancode)
    {
        ASSERT_TRUE(keypressed());
        EXPECT_EQ(readkey() >> 8, scancode);
        EXPECT_FALSE(keypressed());
    }
};

// A bird's frame by its pass: at rest for `hold` passes, then the beat.
std::string beat(int hold, int pass)
{
    int n = (pass - 1) % (hold + 6);
    if (n < hold)
        return "fly2";
    return n < hold + 2 ? "fly1" : n < hold + 4 ? "fly2" : "fly3";
}

std::vector<unsigned> rests_taken;

unsigned note_rest(unsigned ms)
{
    rests_taken.push_back(ms);
    return ms;
}

TEST_F(IntroScene, BackgroundsThunderAndBirdsFollowTheirSchedule)
{
    const int last = 139;  // two whole cycles and the first pass of a third
    on_pass = [&](int n) {
        if (n == last)
            press(KEY_SPACE, ' ');
    };
    rests_taken.clear();
    on_each_rest(note_rest);
    show_intro();
    on_each_rest(nullptr);
    ASSERT_EQ((int)passes.size(), last);
    // Every pass rests a tenth of a second: the flashes come 68 passes, at
    // least 6.8 s, apart.
    EXPECT_EQ(rests_taken, std::vector<unsigned>(last, 100));

    for (int n = 1; n <= last; n++) {
        const pass_seen &p = passes[n - 1];
        SCOPED_TRACE("pass " + std::to_string(n));
        // i1 for 66 passes, then i2, i3, i4 and one pass with no background;
        // from then on 64 passes of i1 and the same four.
        int k = n <= 70 ? n : (n - 71) % 68 + 3;
        // On the pass with none, i4 is still there under the birds.
        const char *want = k <= 66 ? "i1" : k == 67 ? "i2" : k == 68 ? "i3" : "i4";
        EXPECT_EQ(p.background, want);
        EXPECT_EQ(p.through, want);
        if (k == 70) {
            EXPECT_EQ(p.trail, passes[n - 2].frames[0]) << "a background was drawn";
        } else {
            EXPECT_EQ(p.trail, want);
            for (auto &a : p.around)
                EXPECT_EQ(a, want) << "a bird is off its place";
        }
        // The thunder starts with the scene and comes again with every i2.
        EXPECT_EQ(p.thunders, 1 + (n >= 67) + (n >= 135));
        EXPECT_EQ(p.frames[0], beat(10, n));
        EXPECT_EQ(p.frames[1], beat(15, n));
        EXPECT_EQ(p.frames[2], beat(20, n));
        EXPECT_EQ(p.pos1, 100 + 2 * n);
        EXPECT_EQ(p.pos2, 100);
    }

    // The fanfare loops at twice its rate from both speakers; every thunder is the same.
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0].sample, bgsound);
    EXPECT_EQ(started[0].volume, 250);
    EXPECT_EQ(started[0].pan, CENTRE_PAN);
    EXPECT_EQ(started[0].hz, 2 * FANFARE_RATE);
    EXPECT_EQ(started[0].playmode & PLAYMODE_LOOP, PLAYMODE_LOOP);
    EXPECT_EQ(thunders(), 3);
    for (size_t i = 1; i < started.size(); i++) {
        EXPECT_EQ(started[i].sample, bgsound2);
        EXPECT_EQ(started[i].volume, 255);
        EXPECT_EQ(started[i].pan, CENTRE_PAN);
        EXPECT_EQ(started[i].hz, STORM_RATE);
        EXPECT_EQ(started[i].playmode & PLAYMODE_LOOP, 0);
    }
    EXPECT_EQ(voices_in_use(), 0) << "a sound still plays after the scene";
    expect_waiting_key(KEY_SPACE);
}

TEST_F(IntroScene, AKeyAlreadyWaitingEndsItBeforeAnythingIsDrawn)
{
    press(KEY_SPACE, ' ');
    show_intro();
    EXPECT_TRUE(passes.empty());
    EXPECT_EQ(pixel(400, 300), makecol(8, 16, 24));
    // Both sounds started and stopped again.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].sample, bgsound);
    EXPECT_EQ(started[1].sample, bgsound2);
    EXPECT_EQ(voices_in_use(), 0);
    expect_waiting_key(KEY_SPACE);
}

TEST_F(IntroScene, AKeyPressedDuringItEndsItAtTheNextPassAndStaysWaiting)
{
    on_pass = [](int n) {
        if (n == 3) {
            press(KEY_A, 'a');
            key[KEY_A] = 1;  // still held: only ENTER holds the scene
        }
    };
    show_intro();
    EXPECT_EQ(passes.size(), 3u);
    EXPECT_EQ(voices_in_use(), 0);
    expect_waiting_key(KEY_A);
}

TEST_F(IntroScene, EnterHeldStandsItStillAndItEndsWithEnterUp)
{
    std::thread release;
    std::atomic<bool> stood{false};
    on_pass = [&](int n) {
        if (n != 2)
            return;
        key[KEY_ENTER] = 1;
        press(KEY_ENTER, '\r');
        long since = rests_done();
        // The pass's own rest, then ten while the scene stands still.
        release = std::thread([since, &stood] {
            stood = rests_after(since, 11);
            key[KEY_ENTER] = 0;
        });
    };
    show_intro();
    int enter_at_return = key[KEY_ENTER];
    if (release.joinable())
        release.join();
    EXPECT_TRUE(stood);
    EXPECT_EQ(passes.size(), 2u) << "the scene moved while ENTER was held";
    EXPECT_EQ(enter_at_return, 0);
    expect_waiting_key(KEY_ENTER);
}

TEST_F(IntroScene, TheFlockWrapsFromTheRightEdgeToTheLeft)
{
    pos1 = 794;
    on_pass = [](int n) {
        if (n == 3) {
            // Drawn at 798: only two columns of the first bird fit.
            EXPECT_EQ(name_of(getpixel(buf, 798, 101)), "fly2");
            EXPECT_EQ(name_of(getpixel(buf, 799, 101)), "fly2");
            EXPECT_EQ(name_of(getpixel(buf, 797, 101)), "i1");
        }
        if (n == 4) {
            EXPECT_EQ(name_of(getpixel(buf, 0, 101)), "fly2");
            EXPECT_EQ(name_of(getpixel(buf, 46, 121)), "fly2");
            EXPECT_EQ(name_of(getpixel(buf, 799, 101)), "i1");
            press(KEY_SPACE, ' ');
        }
    };
    show_intro();
    ASSERT_EQ(passes.size(), 4u);
    const int want[] = {796, 798, 0, 2};
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(passes[n].pos1, want[n]) << "pass " << n + 1;
}

struct bad_file {
    const char *file;
    const char *broken;  // its new contents, or null to take it away
};

class IntroFiles : public IntroScene, public testing::WithParamInterface<bad_file> {};

TEST_P(IntroFiles, StopStartUpBeforeAnythingIsDrawnWhenMissingOrBroken)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bad_file &c = GetParam();
    if (c.broken)
        write_bytes(c.file, c.broken);
    else
        ASSERT_EQ(unlink(c.file), 0);
    on_pass = [](int) { _exit(3); };
    EXPECT_EXIT(show_intro(), testing::ExitedWithCode(2), std::string("cannot start: ") + c.file);
}

// Every file taken away, and a cut-short picture and sound.
INSTANTIATE_TEST_SUITE_P(EachFile, IntroFiles, testing::Values(
    bad_file{"images/i.gif", nullptr}, bad_file{"images/i1.gif", nullptr},
    bad_file{"images/i2.gif", nullptr}, bad_file{"images/i3.gif", nullptr},
    bad_file{"images/fly1.gif", nullptr}, bad_file{"images/fly2.gif", nullptr},
    bad_file{"images/fly3.gif", nullptr}, bad_file{"sounds/fanfare.wav", nullptr},
    bad_file{"sounds/storm.wav", nullptr}, bad_file{"images/fly3.gif", "GIF89a\x1e"},
    bad_file{"sounds/storm.wav", "RIFF\x24\x08"}),
    [](const testing::TestParamInfo<bad_file> &info) {
        std::string name = std::to_string(info.index) + (info.param.broken ? "_cut_" : "_missing_");
        for (const char *p = info.param.file; *p; p++)
            name += isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

TEST(Birdie, BeatsItsWingsAfterItsHoldAndRestartsItsCounter)
{
    world_init();
    BITMAP *frames[3];
    const rgb colours[3] = {WINGS_UP, WINGS_REST, WINGS_DOWN};
    for (int i = 0; i < 3; i++) {
        frames[i] = create_bitmap(BIRD_W, BIRD_H);
        clear_to_color(frames[i], makecol(colours[i].r, colours[i].g, colours[i].b));
    }
    fly1 = frames[0], fly2 = frames[1], fly3 = frames[2];
    buf = create_bitmap(800, 600);
    pos1 = 300, pos2 = 200;

    // The first bird's first 17 passes.
    const char *first[17] = {"fly2", "fly2", "fly2", "fly2", "fly2", "fly2", "fly2", "fly2",
                             "fly2", "fly2", "fly1", "fly1", "fly2", "fly2", "fly3", "fly3",
                             "fly2"};
    int n = 0;
    for (int pass = 1; pass <= 17; pass++) {
        clear_to_color(buf, makecol(0, 0, 0));
        n = birdie(10, n, 0, 0);
        EXPECT_EQ(name_of(getpixel(buf, 301, 201)), first[pass - 1]) << "pass " << pass;
        EXPECT_EQ(n, pass == 17 ? 1 : pass) << "pass " << pass;
    }

    // Each bird repeats a cycle of hold + 6 passes, drawn at its offset.
    const struct { int hold, dx, dy, cycle; } birds[] = {
        {10, 0, 0, 16}, {15, 45, 20, 21}, {20, 0, 40, 26},
    };
    for (auto &b : birds) {
        n = 0;
        for (int pass = 1; pass <= 3 * b.cycle; pass++) {
            clear_to_color(buf, makecol(0, 0, 0));
            n = birdie(b.hold, n, b.dx, b.dy);
            std::string want = beat(b.hold, pass);
            EXPECT_EQ(name_of(getpixel(buf, 300 + b.dx, 200 + b.dy)), want)
                << "hold " << b.hold << " pass " << pass;
            EXPECT_EQ(name_of(getpixel(buf, 300 + b.dx + BIRD_W - 1, 200 + b.dy + BIRD_H - 1)), want);
            EXPECT_EQ(getpixel(buf, 300 + b.dx + BIRD_W, 200 + b.dy), makecol(0, 0, 0));
            EXPECT_EQ(n, (pass - 1) % b.cycle + 1) << "hold " << b.hold << " pass " << pass;
        }
    }

    for (BITMAP *b : frames)
        destroy_bitmap(b);
    destroy_bitmap(buf);
    fly1 = fly2 = fly3 = buf = nullptr;
}

}  // namespace
