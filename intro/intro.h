// The opening scene, played once between start-up and the main menu.
#pragma once

#include <allegro.h>

// The scene's own state; nothing outside intro/ touches it.
extern BITMAP *i1, *i2, *i3, *i4;   // backgrounds: still, lightning, two fading flashes
extern BITMAP *fly1, *fly2, *fly3;  // bird frames: wings up, at rest, down
extern BITMAP *buf;                 // the scene's back buffer
extern SAMPLE *bgsound;             // fanfare, looping
extern SAMPLE *bgsound2;            // thunder
extern int bird, bird1, bird2;      // 0: frame counters of the three birds
extern int pos1, pos2;              // 100, 100: where the flock is

// Plays the scene until a key waits in the key buffer; the key stays there.
void show_intro();
// Draws one bird on buf and returns its next frame counter.
int birdie(int hold, int counter, int dx, int dy);
