// Helpers shared by the level's tests.
#pragma once

#include <gtest/gtest.h>
#include "drive.h"

// The game's random sequence followed from outside: the generator is the
// game's own, so three values it deals pin down where it stands.
struct sequence {
    unsigned long s;
    int next()
    {
        s = s * 1103515245UL + 12345UL;
        return (int)((s / 65536UL) % 32768UL);
    }
};

inline sequence catch_up()
{
    int a = game_rand(), b = game_rand(), c = game_rand();
    for (unsigned long low = 0; low < 65536; low++) {
        sequence probe{((unsigned long)a << 16) | low};
        if (probe.next() == b && probe.next() == c)
            return probe;
    }
    ADD_FAILURE() << "the random sequence is not the game's own generator";
    return {0};
}
