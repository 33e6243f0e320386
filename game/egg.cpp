// Placeholder until this screen is built.
#include "game.h"
void eggt() {}
void moveboxer() {}
void check() {}
