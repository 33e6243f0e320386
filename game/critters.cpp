// Placeholder until this screen is built.
#include "game.h"
void movechicken() {}
void movebird() {}
void life() {}
void lcheck() {}
