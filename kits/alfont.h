// TrueType text for Allegro, on FreeType.
#pragma once

#include <allegro.h>

struct ALFONT_FONT;

int alfont_init();     // 0 when the font engine runs
void alfont_exit();

// NULL when the file cannot be opened as a font.
ALFONT_FONT *alfont_load_font(const char *filename);
void alfont_destroy_font(ALFONT_FONT *f);

// Pixel height of the glyphs drawn from now on.
void alfont_set_font_size(ALFONT_FONT *f, int pixels);
int alfont_get_font_height(ALFONT_FONT *f);
int alfont_text_length(ALFONT_FONT *f, const char *text);  // summed advances

// Text is placed by the top-left corner of its box: a box as high as the
// pixel size and as wide as the summed advances. The glyphs are scaled so
// that all of printable ASCII, tallest to deepest, fits that height, and the
// baseline lies as far below y as the tallest rises: such text has no ink
// above y nor below its box. With bg 0 or more the box is first filled
// with bg; with -1 nothing is filled. Text is Latin-1: one byte, one
// character. Drawing is clipped to the bitmap's clipping rectangle.
void alfont_textout_ex(BITMAP *bmp, ALFONT_FONT *f, const char *text, int x, int y,
                       int colour, int bg);
void alfont_textout_aa_ex(BITMAP *bmp, ALFONT_FONT *f, const char *text, int x, int y,
                          int colour, int bg);
void alfont_textprintf_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int colour,
                             int bg, const char *format, ...)
    __attribute__((format(printf, 7, 8)));
