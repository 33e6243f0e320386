// Playing the player against a screen that runs on a game thread of its own.
//
// The screens spin until the player does something, so a test starts one on a
// thread, sets keys and the mouse the way Allegro's drivers would, and watches
// what reaches the (memory) screen. A screen ends by returning, by one of the
// moves that unwind (caught here and recorded) or, for the exits, with the
// process, which tests look at in a child.
#pragma once

#include "world.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

// A loaded machine may keep the game thread off the processor for seconds:
// every wait for the game gives it this long before it counts as a failure.
constexpr int LONG_WAIT_MS = 30000;

// A poll's step; never a wait for the game on its own.
inline void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls until pred holds; false when it still fails after ms milliseconds.
template <class Pred>
bool eventually(Pred pred, int ms = LONG_WAIT_MS)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        pause_ms(1);
    }
    return pred();
}

// Every screen rests at least once a pass, and the test binary is linked so
// that each rest the game takes goes through rests.cpp: the count of rests
// finished is a clock that runs at the game's own speed.
long rests_done();

// A step of the test's own in every rest the game takes, before it rests;
// it returns how many milliseconds to really rest. Null for none.
using rest_step = unsigned (*)(unsigned ms);
void on_each_rest(rest_step step);

// True once the game has finished n rests more than `since`.
inline bool rests_after(long since, int n, int ms = LONG_WAIT_MS)
{
    return eventually([since, n] { return rests_done() >= since + n; }, ms);
}

// Waits until a screen that rests `rests_a_pass` times a pass has run a whole
// pass after this call, reading its input only after it: the first rest to
// end may close a pass that read its input before.
inline bool a_whole_pass(int rests_a_pass = 1)
{
    return rests_after(rests_done(), rests_a_pass + 1);
}

// A level rests twice a pass, and once more before its first pass.
enum { LEVEL_RESTS_A_PASS = 2 };

// Holds a key down until pred holds (the screen shows what the key does),
// then lets it go.
template <class Pred>
bool hold_key_until(int k, Pred pred)
{
    key[k] = 1;
    bool seen = eventually(pred);
    key[k] = 0;
    return seen;
}

// A test that ends in the process's exit gives the game this long to exit.
[[noreturn]] inline void wait_for_the_exit()
{
    pause_ms(LONG_WAIT_MS);
    fprintf(stderr, "the program did not exit\n");
    _exit(5);
}

// The flat colour of a stand-in picture.
inline int colour_of(BITMAP *bmp) { return getpixel(bmp, 0, 0); }
inline int colour_of_object(int i) { return colour_of(DBMP(i)); }

inline void point(int x, int y)
{
    mouse_x = x;
    mouse_y = y;
}

// The pointer moved to (x, y) and, once a whole pass has sampled it there,
// the left button pressed.
inline bool press_at(int x, int y, int rests_a_pass = 1)
{
    point(x, y);
    bool sampled = a_whole_pass(rests_a_pass);
    mouse_b = 1;
    return sampled;
}

// The left button pressed at (x, y), held for a whole pass, and let go.
inline bool click_at(int x, int y, int rests_a_pass = 1)
{
    bool sampled = press_at(x, y, rests_a_pass);
    bool seen = a_whole_pass(rests_a_pass);
    mouse_b = 0;
    return sampled && seen;
}

// A case starts from a black window and buffer, so that what shows is its own
// doing, with nothing pressed and the mouse resting at (x, y).
inline void fresh_screens(int x, int y)
{
    world_release_input();
    clear_to_color(screen, makecol(0, 0, 0));
    clear_to_color(buffer, makecol(0, 0, 0));
    point(x, y);
}

struct game_thread {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<int> kind{-1};   // the move that unwound the screen; -1 when it returned
    std::atomic<int> level{0};
    std::atomic<int> xx_then{-1}, yy_then{-1};  // the clock when it ended

    void start(std::function<void()> screen)
    {
        thread = std::thread([this, screen] {
            try {
                screen();
            } catch (const next_screen &move) {
                kind = move.kind;
                level = move.level;
            }
            xx_then = xx.load();
            yy_then = yy.load();
            done = true;
        });
    }

    bool ended(int ms = LONG_WAIT_MS)
    {
        return eventually([this] { return done.load(); }, ms);
    }

    // ESC held until the screen waits out its release (a screen reads ESC at
    // the end of a pass, and a level's first pass follows its start pause),
    // then let go: true once the screen has gone.
    bool leave_with_esc()
    {
        key[KEY_ESC] = 1;
        bool waiting = a_whole_pass(LEVEL_RESTS_A_PASS + 1);
        key[KEY_ESC] = 0;
        return waiting && ended();
    }

    // A screen left spinning would play on into the next test: it is led off
    // through the instructions screen (were it the menu, which ESC would end)
    // and ESC; only when that fails too does the run stop.
    ~game_thread()
    {
        if (!thread.joinable())
            return;
        if (!ended(2000)) {
            fprintf(stderr, "a screen is still running at the end of its test; ending it\n");
            for (int k = 0; k < KEY_MAX; k++)
                key[k] = 0;
            mouse_b = 0;
            click_at(46, 410, LEVEL_RESTS_A_PASS);
            if (!leave_with_esc()) {
                fprintf(stderr, "the screen cannot be ended\n");
                std::abort();
            }
        }
        thread.join();
    }
};

// A stand-in xdg-open first on PATH that writes each address it is given on
// a line of its log.
struct fake_browser {
    std::string log;

    fake_browser()
    {
        std::string dir = world_tmpdir();
        log = dir + "/opened.log";
        std::string script = dir + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log << "'\n";
        chmod(script.c_str(), 0755);
        std::string path = dir + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        setenv("PATH", path.c_str(), 1);
    }

    std::string opened() const
    {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    int calls() const
    {
        int n = 0;
        for (char c : opened())
            n += c == '\n';
        return n;
    }

    // The browser starts without the game waiting for it.
    bool calls_reach(int n, int ms = 3000) const
    {
        return eventually([&] { return calls() >= n; }, ms);
    }
};
