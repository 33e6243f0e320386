// Placeholder until this screen is built.
#include "game.h"
void show_highscoredetails12(int) {}
void show_highscoredetails(int) {}
