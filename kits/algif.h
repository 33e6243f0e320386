// GIF pictures for Allegro, on giflib.
#pragma once

#include <allegro.h>

// Registers "gif" with Allegro's bitmap loaders (load_bitmap and friends) and
// a GIF object type with its datafile loader.
void algif_init();

// Loads a GIF as a new bitmap in the current colour depth; transparent pixels
// get the bitmap's mask colour. The palette, when given, receives the GIF's
// colours. NULL for a missing, unreadable, truncated or corrupt file.
BITMAP *load_gif(const char *filename, RGB *pal);

// Loads every frame of an animated GIF. Each frame is the whole picture as it
// stands at that frame; delays are in hundredths of a second. Returns the
// number of frames and hands back two arrays the caller frees with
// algif_destroy_animation; on failure returns 0 and allocates nothing.
int algif_load_animation(const char *filename, BITMAP ***frames, int **delays);
void algif_destroy_animation(BITMAP **frames, int *delays, int count);
