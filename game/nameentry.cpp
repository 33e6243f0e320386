// Placeholder until this screen is built.
#include "game.h"
char *getname() { return name1; }
void show(const char *) {}
