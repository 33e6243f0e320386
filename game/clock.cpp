// Placeholder until this screen is built.
#include "game.h"
void inc_xx() {}
void inc_yy() {}
void set_timer() {}
void print_time(int, int) {}
void printpoint() {}
