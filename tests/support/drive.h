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

inline void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls until pred holds; false when it still fails after ms milliseconds.
template <class Pred>
bool eventually(Pred pred, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited++) {
        if (pred())
            return true;
        pause_ms(1);
    }
    return pred();
}

// The flat colour of a stand-in picture.
inline int colour_of(BITMAP *bmp) { return getpixel(bmp, 0, 0); }
inline int colour_of_object(int i) { return colour_of(DBMP(i)); }

inline void point(int x, int y)
{
    mouse_x = x;
    mouse_y = y;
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

    bool ended(int ms = 5000)
    {
        return eventually([this] { return done.load(); }, ms);
    }

    // A screen left spinning would play on into the next test: it is led off
    // through the instructions screen (were it the menu, which ESC would end)
    // and ESC; only when that fails too does the run stop.
    ~game_thread()
    {
        if (!thread.joinable())
            return;
        if (!ended(1000)) {
            fprintf(stderr, "a screen is still running at the end of its test; ending it\n");
            for (int k = 0; k < KEY_MAX; k++)
                key[k] = 0;
            mouse_b = 0;
            point(46, 410);
            pause_ms(50);
            mouse_b = 1;
            pause_ms(100);
            mouse_b = 0;
            key[KEY_ESC] = 1;
            pause_ms(1000);
            key[KEY_ESC] = 0;
            if (!ended(3000)) {
                fprintf(stderr, "the screen cannot be ended\n");
                std::abort();
            }
        }
        thread.join();
    }
};

// ESC pressed until the screen has stopped on it, then let go.
inline void tap_esc(int hold_ms = 30)
{
    key[KEY_ESC] = 1;
    pause_ms(hold_ms);
    key[KEY_ESC] = 0;
}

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
