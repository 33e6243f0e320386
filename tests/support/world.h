// A game world for in-process tests: the real Allegro library, a memory bitmap
// as the screen, and either stand-in assets or the staged real ones.
#pragma once

#include "game.h"

// Starts Allegro once per test process (keyboard, timer, mouse, 16-bit colour)
// and makes `screen` an 800x600 memory bitmap. Needs an X display (the tests
// run under Xvfb) because Allegro's Unix timer lives in its X system driver.
void world_init();

// Fills every image global, the font and a 33-object datafile with small
// stand-ins of the sizes the game draws them at, each a flat colour.
void world_fake_assets();

// Loads the real staged assets from the build's data folder through the game's
// own loader; returns false when they have not been built.
bool world_real_assets();

// Puts every global of the play state back to its starting value.
void world_reset_state();

// Releases every key and mouse button the test may have pressed.
void world_release_input();

// The colour of the screen pixel at (x, y).
int pixel(int x, int y);

// A fresh, empty temporary folder; the test process works inside it.
const char *world_tmpdir();

// Moves into a fresh temporary folder, and back to where the test started.
bool world_enter_tmpdir();
void world_leave_tmpdir();
