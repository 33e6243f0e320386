// Sleeps that keep the game's pace.
//
// A level is paced by its sleeps alone (10 ms and 3 ms a pass), so every
// microsecond that a sleep overruns, and every microsecond of drawing between
// two sleeps, slows the eggs. Allegro's own rest sleeps in slices of a
// millisecond and overruns each of them; on a loaded machine a level ran at
// nine tenths of its pace, and best times came out worse the slower the
// machine. Here each sleep ends a fixed time after the one before it was due
// to end, so the work between two sleeps comes out of the sleep, and a pass
// held up by a busy machine is made up by the next ones. Only a sleep that
// comes more than a tenth of a second late (the first after another screen
// or a long stall) starts counting afresh, so that nothing races to catch up
// with time long gone.
#include "game.h"

#include <ctime>

namespace {

void (*allegro_rest)(unsigned int, void (*)(void));

// When the last sleep was due to end.
timespec due;

const long long CATCH_UP_NS = 100000000LL;

long long nanos(const timespec &t)
{
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

timespec at(long long ns)
{
    timespec t;
    t.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return t;
}

void paced_rest(unsigned int ms, void (*callback)(void))
{
    if (callback) {
        allegro_rest(ms, callback);
        return;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long length = ms * 1000000LL;
    long long next = nanos(due) + length;
    if (next < nanos(now) - CATCH_UP_NS)
        next = nanos(now) + length;
    due = at(next);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
    }
}

}  // namespace

void keep_pace()
{
    if (!timer_driver || !timer_driver->rest || timer_driver->rest == paced_rest)
        return;
    allegro_rest = timer_driver->rest;
    timer_driver->rest = paced_rest;
}
