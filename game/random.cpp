// The game's one random sequence. It is never seeded, so every run deals the
// same eggs; the generator is our own so that the sequence is the same with
// any C library.
#include "game.h"

static unsigned long rand_state = 1;

int game_rand()
{
    rand_state = rand_state * 1103515245UL + 12345UL;
    return (int)((rand_state / 65536UL) % 32768UL);
}
