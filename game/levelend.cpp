// Placeholder until this screen is built.
#include "game.h"
void win_inf1(int) {}
void loose_inf1(int) {}
