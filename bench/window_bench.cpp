// The game in a real window of its own X server, measured from outside:
// the processor that a waiting screen takes (the game and the X server
// together, from /proc), and the time from exec to the first frame of the
// opening scene. Each has its floor in the same run: the least Allegro
// program that opens the same window with the same drivers.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "world.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A child process, killed when this goes.
struct child {
    pid_t pid = -1;
    child() = default;
    child(const child &) = delete;
    child &operator=(const child &) = delete;
    ~child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// An Xvfb of its own; its display name once it has started.
std::string start_xvfb(child &x)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    x.pid = fork();
    if (x.pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// A working folder with the game's images and sounds and an empty txtfiles/,
// in the temporary root that goes when the benchmarks end.
std::string stage()
{
    static std::string dir;
    if (!dir.empty())
        return dir;
    dir = world_tmpdir();
    symlink(OVALON_DATA_DIR "/images", (dir + "/images").c_str());
    symlink(OVALON_DATA_DIR "/sounds", (dir + "/sounds").c_str());
    mkdir((dir + "/txtfiles").c_str(), 0755);
    return dir;
}

void spawn(child &c, const std::string &display, const char *program, const char *arg)
{
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(stage().c_str()) != 0)
            _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(program, program, arg, (char *)nullptr);
        _exit(127);
    }
}

// User and system time of a process, in seconds.
double cpu_seconds(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t paren = all.rfind(')');
    if (paren == std::string::npos)
        return 0;
    std::istringstream rest(all.substr(paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; i++) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return double(utime + stime) / sysconf(_SC_CLK_TCK);
}

// The game's window once it is mapped, or None.
Window find_window(Display *d, Window under)
{
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, under, &root, &parent, &kids, &n))
        return None;
    Window found = None;
    for (unsigned i = 0; i < n && !found; i++) {
        char *name = nullptr;
        if (XFetchName(d, kids[i], &name) && name) {
            if (strstr(name, "KESTRUM OVALON"))
                found = kids[i];
            XFree(name);
        }
        if (!found)
            found = find_window(d, kids[i]);
    }
    if (kids)
        XFree(kids);
    return found;
}

// Whether the middle row of the window shows anything but black.
bool drawn(Display *d, Window w)
{
    XImage *row = XGetImage(d, w, 0, 300, 800, 1, AllPlanes, ZPixmap);
    if (!row)
        return false;
    bool lit = false;
    for (int x = 0; x < 800 && !lit; x += 4)
        lit = XGetPixel(row, x, 0) != 0;
    XDestroyImage(row);
    return lit;
}

int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

// Seconds from exec until the window shows its first drawn frame.
void exec_to_first_frame(benchmark::State &state, const char *program, const char *arg)
{
    XSetErrorHandler(ignore_x_errors);
    for (auto _ : state) {
        child x;
        std::string display = start_xvfb(x);
        Display *d = XOpenDisplay(display.c_str());
        if (!d) {
            state.SkipWithError("no X server");
            return;
        }
        auto start = clock_type::now();
        child game;
        spawn(game, display, program, arg);
        Window w = None;
        bool seen = false;
        while (!seen && clock_type::now() - start < std::chrono::seconds(20)) {
            if (!w)
                w = find_window(d, DefaultRootWindow(d));
            seen = w && drawn(d, w);
            if (!seen)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        auto took = std::chrono::duration<double>(clock_type::now() - start).count();
        XCloseDisplay(d);
        if (!seen) {
            state.SkipWithError("the window showed nothing");
            return;
        }
        state.SetIterationTime(took);
    }
}

void BM_ExecToFirstFrameGame(benchmark::State &state)
{
    exec_to_first_frame(state, OVALON_BINARY, nullptr);
}
BENCHMARK(BM_ExecToFirstFrameGame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExecToFirstFrameMinimalAllegro(benchmark::State &state)
{
    exec_to_first_frame(state, OVALON_MINIMAL, nullptr);
}
BENCHMARK(BM_ExecToFirstFrameMinimalAllegro)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Share of one core that a program and the X server take, over a few
// seconds, once it has settled; the pointer either rests or sweeps the
// window at 60 moves a second.
void waiting_cpu(benchmark::State &state, const char *program, const char *arg)
{
    bool sweep = state.range(0);
    for (auto _ : state) {
        child x;
        std::string display = start_xvfb(x);
        child game;
        spawn(game, display, program, arg);
        Display *d = XOpenDisplay(display.c_str());
        if (!d) {
            state.SkipWithError("no X server");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        const double seconds = 5;
        double game0 = cpu_seconds(game.pid), x0 = cpu_seconds(x.pid);
        auto start = clock_type::now();
        int step = 0;
        while (clock_type::now() - start < std::chrono::duration<double>(seconds)) {
            if (sweep) {
                step++;
                XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 40 + step * 7 % 720,
                             40 + step * 3 % 520);
                XFlush(d);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        double wall = std::chrono::duration<double>(clock_type::now() - start).count();
        double g = (cpu_seconds(game.pid) - game0) / wall, s = (cpu_seconds(x.pid) - x0) / wall;
        XCloseDisplay(d);
        state.SetIterationTime(wall);
        state.counters["game_pct"] = 100 * g;
        state.counters["x_server_pct"] = 100 * s;
        state.counters["together_pct"] = 100 * (g + s);
    }
}

// Argument: 0, the pointer rests; 1, it sweeps.
void BM_WaitingMenu(benchmark::State &state) { waiting_cpu(state, OVALON_SCREEN, "menu"); }
BENCHMARK(BM_WaitingMenu)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WaitingNameEntry(benchmark::State &state) { waiting_cpu(state, OVALON_SCREEN, "name"); }
BENCHMARK(BM_WaitingNameEntry)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WaitingBestTimes(benchmark::State &state) { waiting_cpu(state, OVALON_SCREEN, "best"); }
BENCHMARK(BM_WaitingBestTimes)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WaitingCredits(benchmark::State &state) { waiting_cpu(state, OVALON_SCREEN, "credits"); }
BENCHMARK(BM_WaitingCredits)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WaitingLevelFailed(benchmark::State &state) { waiting_cpu(state, OVALON_SCREEN, "failed"); }
BENCHMARK(BM_WaitingLevelFailed)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WaitingMinimalAllegro(benchmark::State &state) { waiting_cpu(state, OVALON_MINIMAL, nullptr); }
BENCHMARK(BM_WaitingMinimalAllegro)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
