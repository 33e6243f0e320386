// One playing pass of a level: its own work and the pace it keeps.
//
// A pass sleeps 13 ms in all (10 ms in the egg's step, 3 ms in the basket's)
// and does its drawing and logic around those sleeps. The pass benchmarks run
// whole passes, sleeps included, and report two figures: the main thread's
// CPU time per pass and the passes per second of wall-clock time, which the
// sleeps cap at 76.9. Allegro sleeps in slices of a millisecond, so its
// sleeps cost some CPU of their own: BM_PassSleepsAlone measures that, and a
// pass's own work is its CPU time less the sleeps' CPU time. The component
// benchmarks time the drawing calls that do not sleep.
#include <benchmark/benchmark.h>

#include "world.h"

#include <cstdlib>

namespace {

void start()
{
    // Another benchmark of this binary may have started Allegro without a
    // system driver; the level needs the real one, for its timer and sleeps.
    if (system_driver && system_driver->id == SYSTEM_NONE)
        allegro_exit();
    world_init();
    static bool assets;
    if (!assets) {
        assets = true;
        if (!world_real_assets())
            world_fake_assets();
    }
}

// Argument 1: the busiest pass there is, level 3 with ten chicks, the bird
// and a life egg. Argument 0: a usual one, level 1 with one chick.
void start_level(bool busy)
{
    stage = busy ? 3 : 1;
    points = 0;
    breaks = 0;
    for (int i = 0; i < CHICK_SLOTS; i++)
        xpos[i] = busy || i == 0 ? 20 + 55 * i : 0;
    lifeegg = 0;
    set_timer();
    stretch_sprite(screen, DBMP(OBJ_FIELD), 0, 0, 800, 600);
    begin_field();
}

void keep_going(bool busy, int pass)
{
    for (int i = 0; i < CHICK_SLOTS; i++)
        if (xpos[i] <= 0 && (busy || i == 0))
            xpos[i] = 10;
    if (busy && !lifeegg) {
        lifeegg = 1;
        leggx = 300;
    }
    // A player sweeping the basket to and fro.
    key[KEY_RIGHT] = pass / 60 % 2 == 0;
    key[KEY_LEFT] = !key[KEY_RIGHT];
    if (breaks >= LOSE_BREAKS - 1)
        breaks = 0;
}

// Argument 1: sleeps that keep the game's pace, as the game has them;
// argument 0: Allegro's own rest, as it comes.
struct pace_scope {
    void (*before)(unsigned int, void (*)(void));
    explicit pace_scope(bool paced) : before(timer_driver->rest)
    {
        if (paced)
            keep_pace();
    }
    ~pace_scope() { timer_driver->rest = before; }
};

// Passes a second against the 76.9 that 13 ms of sleeps allow.
void report_pace(benchmark::State &state)
{
    state.counters["passes_per_s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
    state.counters["of_76_9"] = benchmark::Counter(state.iterations() * 13e-3, benchmark::Counter::kIsRate);
}

// The steps of play()'s playing pass, in its order.
void one_pass()
{
    draw_sprite(playfield(), DBMP(OBJ_BADGE1 + stage - 1), 680, 505);
    print_time(771, 270);
    eggt();
    moveboxer();
    movechicken();
    check();
    if (stage > 1) {
        if (lifeegg == 1) {
            life();
            lcheck();
        }
        movebird();
    }
}

void run_passes(benchmark::State &state)
{
    bool busy = state.range(0);
    pace_scope pace(state.range(1));
    start_level(busy);
    int pass = 0;
    for (auto _ : state) {
        keep_going(busy, pass++);
        one_pass();
    }
    show_field();
    world_release_input();
    report_pace(state);
}

void BM_PlayPassMemoryScreen(benchmark::State &state)
{
    start();
    run_passes(state);
}
BENCHMARK(BM_PlayPassMemoryScreen)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(400)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pace that the two sleeps alone allow on this machine.
void BM_PassSleepsAlone(benchmark::State &state)
{
    start();
    pace_scope pace(state.range(0));
    for (auto _ : state) {
        rest(10);
        rest(3);
    }
    report_pace(state);
}
BENCHMARK(BM_PassSleepsAlone)->Arg(0)->Arg(1)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ClockDraw(benchmark::State &state)
{
    start();
    xx = 59;
    yy = 59;
    for (auto _ : state)
        print_time(771, 270);
}
BENCHMARK(BM_ClockDraw)->Unit(benchmark::kMicrosecond);

void BM_TenChicksStep(benchmark::State &state)
{
    start();
    for (auto _ : state) {
        for (int i = 0; i < CHICK_SLOTS; i++)
            if (xpos[i] <= 0 || xpos[i] > 580)
                xpos[i] = 20 + 55 * i;
        movechicken();
    }
}
BENCHMARK(BM_TenChicksStep)->Unit(benchmark::kMicrosecond);

void BM_BirdStep(benchmark::State &state)
{
    start();
    for (auto _ : state)
        movebird();
}
BENCHMARK(BM_BirdStep)->Unit(benchmark::kMicrosecond);

void BM_ScoreDraw(benchmark::State &state)
{
    start();
    points = -1234;
    for (auto _ : state)
        printpoint();
}
BENCHMARK(BM_ScoreDraw)->Unit(benchmark::kMicrosecond);

// The same passes on a real window; needs an X display (run under Xvfb).
// Last, since it leaves the window as the screen.
void BM_PlayPassWindow(benchmark::State &state)
{
    start();
    static BITMAP *window;
    if (!window) {
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) {
            state.SkipWithError("no window");
            return;
        }
        window = screen;
    }
    run_passes(state);
}
BENCHMARK(BM_PlayPassWindow)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(400)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
