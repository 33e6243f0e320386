// Placeholder until the GIF kit is built.
#include "algif.h"
void algif_init() {}
BITMAP *load_gif(const char *, RGB *) { return nullptr; }
int algif_load_animation(const char *, BITMAP ***, int **) { return 0; }
void algif_destroy_animation(BITMAP **, int *, int) {}
