// Getting pictures onto the window in few uploads.
//
// Every drawing call on Allegro's X11 window converts its rectangle from 16
// bits to the display's depth and sends it to the X server. A full-window copy
// on every pass of a waiting screen, or a dozen small draws between two
// sleeps of a level, cost far more there than the drawing itself. So the
// screens compose in memory, and only the rows that would change reach the
// window: neighbouring changed rows go as one rectangle, one upload each.
// The window's own pixels are read back from its memory copy, which Allegro
// keeps for every linear bitmap, so nothing is asked of the X server.
#include "game.h"

#include <cstdint>
#include <cstring>

namespace {

// A memory copy of the window for the play loop, made once.
BITMAP *field_copy;

const uint16_t *row16(BITMAP *bmp, int y)
{
    return reinterpret_cast<const uint16_t *>(bmp->line[y]);
}

bool comparable(BITMAP *from)
{
    return is_linear_bitmap(screen) && bitmap_color_depth(screen) == 16 &&
           bitmap_color_depth(from) == 16 && from->w == screen->w && from->h == screen->h;
}

// The first and last columns of row y where drawing `from` changes the
// window; false when it changes nothing there. A masked draw leaves the
// window's pixel wherever `from` holds the mask colour.
bool changed_span(BITMAP *from, int y, bool masked, int &x0, int &x1)
{
    const uint16_t *src = row16(from, y), *dst = row16(screen, y);
    int w = from->w;
    if (memcmp(src, dst, sizeof(uint16_t) * w) == 0)
        return false;
    const uint16_t mask = static_cast<uint16_t>(bitmap_mask_color(from));
    auto changes = [&](int x) { return src[x] != dst[x] && !(masked && src[x] == mask); };
    int a = 0;
    while (a < w && !changes(a))
        a++;
    if (a == w)
        return false;
    int b = w - 1;
    while (!changes(b))
        b--;
    x0 = a;
    x1 = b;
    return true;
}

void upload(BITMAP *from, bool masked, int x0, int y0, int x1, int y1)
{
    if (masked)
        masked_blit(from, screen, x0, y0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    else
        blit(from, screen, x0, y0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Puts `from` onto the window at (0,0), masked or opaque, uploading only the
// bands of rows where the window would change.
void copy_changes(BITMAP *from, bool masked)
{
    if (!comparable(from)) {
        upload(from, masked, 0, 0, from->w - 1, from->h - 1);
        return;
    }
    int top = -1, left = 0, right = 0;
    for (int y = 0; y < from->h; y++) {
        int a, b;
        if (changed_span(from, y, masked, a, b)) {
            if (top < 0) {
                top = y;
                left = a;
                right = b;
            } else {
                left = a < left ? a : left;
                right = b > right ? b : right;
            }
        } else if (top >= 0) {
            upload(from, masked, left, top, right, y - 1);
            top = -1;
        }
    }
    if (top >= 0)
        upload(from, masked, left, top, right, from->h - 1);
}

bool has_mask_pixels(BITMAP *pic)
{
    // Four pixels a word: a lane equal to the mask colour becomes zero, and
    // a zero lane shows in its top bit.
    const uint64_t ones = 0x0001000100010001ULL, tops = 0x8000800080008000ULL;
    const uint64_t mask = (bitmap_mask_color(pic) & 0xffffULL) * ones;
    for (int y = 0; y < pic->h; y++) {
        const uint16_t *p = row16(pic, y);
        int x = 0;
        uint64_t zero = 0;
        for (; x + 4 <= pic->w; x += 4) {
            uint64_t w;
            memcpy(&w, p + x, sizeof w);
            w ^= mask;
            zero |= (w - ones) & ~w & tops;
        }
        if (zero)
            return true;
        for (; x < pic->w; x++)
            if (p[x] == (mask & 0xffff))
                return true;
    }
    return false;
}

}  // namespace

void draw_picture(BITMAP *to, BITMAP *pic, int x, int y)
{
    // A masked draw skips only pixels of the mask colour; a picture with none
    // (every full-window picture of the game) paints the same as a plain
    // copy, which costs a seventh as much.
    if (is_memory_bitmap(pic) && bitmap_color_depth(pic) == 16 && !has_mask_pixels(pic))
        blit(pic, to, 0, 0, x, y, pic->w, pic->h);
    else
        draw_sprite(to, pic, x, y);
}

void show_buffer()
{
    copy_changes(buffer, true);
}

BITMAP *playfield()
{
    return field_copy && !is_memory_bitmap(screen) ? field_copy : screen;
}

void begin_field()
{
    if (is_memory_bitmap(screen))
        return;
    if (!field_copy)
        field_copy = create_bitmap(screen->w, screen->h);
    if (field_copy)
        blit(screen, field_copy, 0, 0, 0, 0, screen->w, screen->h);
}

void show_field()
{
    if (playfield() != screen)
        copy_changes(playfield(), false);
}

void field_rest(int ms)
{
    show_field();
    rest(ms);
}
