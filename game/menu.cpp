// Placeholder until this screen is built.
#include "game.h"
void firstpage() {}
void show_instruction() {}
void show_credits() {}
