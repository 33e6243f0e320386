// Placeholder until the text kit is built.
#include "alfont.h"
int alfont_init() { return 0; }
void alfont_exit() {}
ALFONT_FONT *alfont_load_font(const char *) { return nullptr; }
void alfont_destroy_font(ALFONT_FONT *) {}
void alfont_set_font_size(ALFONT_FONT *, int) {}
int alfont_get_font_height(ALFONT_FONT *) { return 0; }
int alfont_text_length(ALFONT_FONT *, const char *) { return 0; }
void alfont_textout_ex(BITMAP *, ALFONT_FONT *, const char *, int, int, int, int) {}
void alfont_textout_aa_ex(BITMAP *, ALFONT_FONT *, const char *, int, int, int, int) {}
void alfont_textprintf_aa_ex(BITMAP *, ALFONT_FONT *, int, int, int, int, const char *, ...) {}
