// Placeholder until this screen is built.
#include "game.h"
void play(int) {}
