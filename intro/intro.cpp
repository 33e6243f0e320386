// Placeholder until the opening scene is built.
#include "intro.h"
void show_intro() {}
int birdie(int, int counter, int, int) { return counter + 1; }
