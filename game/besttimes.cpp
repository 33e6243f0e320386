// Placeholder until this screen is built.
#include "game.h"
void win_inf(int) {}
void fileread(int) {}
int check_time(int) { return 0; }
void insertvalue() {}
void decending() {}
void filewrite(int) {}
