// TrueType text for Allegro, on FreeType.
//
// Text is Latin-1: every byte is one character, its code point the byte's
// value, so every input has its glyphs and none can be malformed.
//
// Each font keeps one FreeType size object and one glyph table per pixel size
// it has been used at; a glyph is rendered (plain and anti-aliased) the first
// time it is drawn at a size and then only copied, so a warm draw costs no
// FreeType call at all.
#include "alfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

FT_Library library;

// A rendered glyph: a weight 0-32 per pixel (0 leaves the pixel, 32 is full
// text colour; plain glyphs have only those two), placed relative to the pen
// on the baseline. Rows are padded with weight 0 to a multiple of eight.
struct image {
    int left = 0, top = 0, w = 0, h = 0;  // top: rows above the baseline
    int stride = 0;
    std::vector<int16_t> weight;
};

struct glyph {
    bool ready = false;
    int advance = 0;
    image plain, smooth;
};

struct sized {
    int pixels = 0;
    FT_Size size = nullptr;  // nullptr when the face cannot be set to this size
    int rise = 0;  // baseline below the top of the text's box
    glyph glyphs[256];
};

}  // namespace

struct ALFONT_FONT {
    FT_Face face = nullptr;
    std::vector<sized *> sizes;
    sized *current = nullptr;
};

namespace {

void take_bitmap(const FT_Bitmap &b, int left, int top, image &out)
{
    out.left = left;
    out.top = top;
    out.w = static_cast<int>(b.width);
    out.h = static_cast<int>(b.rows);
    out.stride = (out.w + 7) & ~7;
    out.weight.assign(static_cast<size_t>(out.stride) * out.h, 0);
    for (int y = 0; y < out.h; y++) {
        const unsigned char *src = b.buffer + static_cast<long>(y) * b.pitch;
        int16_t *dst = &out.weight[static_cast<size_t>(y) * out.stride];
        for (int x = 0; x < out.w; x++) {
            if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 32 : 0;
            else
                dst[x] = static_cast<int16_t>((src[x] * 32 + 127) / 255);
        }
    }
    // Rows too faint to show are dropped, so `top` is the highest ink.
    auto blank_row = [&](int y) {
        for (int x = 0; x < out.w; x++)
            if (out.weight[static_cast<size_t>(y) * out.stride + x])
                return false;
        return true;
    };
    int first = 0, last = out.h;
    while (first < last && blank_row(first))
        first++;
    while (last > first && blank_row(last - 1))
        last--;
    out.weight.erase(out.weight.begin() + static_cast<long>(last) * out.stride, out.weight.end());
    out.weight.erase(out.weight.begin(), out.weight.begin() + static_cast<long>(first) * out.stride);
    out.top -= first;
    out.h = last - first;
}

void render(FT_Face face, unsigned char c, FT_Int32 flags, image &out, int *advance)
{
    if (FT_Load_Char(face, c, flags) != 0) {
        out = image();
        return;
    }
    FT_GlyphSlot slot = face->glyph;
    if (advance)
        *advance = static_cast<int>((slot->advance.x + 32) >> 6);
    take_bitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, out);
}

const glyph &glyph_of(ALFONT_FONT *f, sized *s, unsigned char c)
{
    glyph &g = s->glyphs[c];
    if (g.ready || !s->size)
        return g;
    g.ready = true;
    FT_Activate_Size(s->size);
    // The advance comes from the anti-aliased load; both images share it so
    // the plain and smooth texts have one width.
    render(f->face, c, FT_LOAD_RENDER, g.smooth, &g.advance);
    render(f->face, c, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO, g.plain,
           nullptr);
    return g;
}

sized *size_of(ALFONT_FONT *f, int pixels)
{
    for (sized *s : f->sizes)
        if (s->pixels == pixels)
            return s;
    sized *s = new sized;
    s->pixels = pixels;
    if (FT_New_Size(f->face, &s->size) != 0) {
        s->size = nullptr;
        f->sizes.push_back(s);
        return s;
    }
    FT_Activate_Size(s->size);
    // The glyphs are scaled so that every printable ASCII character, from
    // the top of the tallest to the foot of the deepest, fits in a box as
    // high as the pixel size; the baseline lies as far below the box's top
    // as the tallest rises. So such text inks neither above its y nor below
    // its box, texts of any size at one y share their top line, and a box
    // filled behind a text covers it. A font's own ascender and descender
    // can lie well outside its letters, so they are not used.
    for (int em = pixels; em > 0; em--) {
        if (FT_Set_Pixel_Sizes(f->face, 0, em) != 0) {
            if (em == pixels) {
                FT_Done_Size(s->size);
                s->size = nullptr;
            } else {
                // The last size that could be set stays, its glyphs drawn anew.
                FT_Set_Pixel_Sizes(f->face, 0, em + 1);
                for (glyph &g : s->glyphs)
                    g = glyph();
            }
            break;
        }
        for (glyph &g : s->glyphs)
            g = glyph();
        int top = 0, foot = 0;
        for (int c = 33; c < 127; c++) {
            const glyph &g = glyph_of(f, s, static_cast<unsigned char>(c));
            for (const image *im : {&g.smooth, &g.plain})
                if (im->h > 0) {
                    top = std::max(top, im->top);
                    foot = std::max(foot, im->h - im->top);
                }
        }
        s->rise = top;
        if (top + foot <= pixels)
            break;
    }
    if (s->size && s->rise == 0)
        s->rise = static_cast<int>((f->face->size->metrics.ascender + 63) >> 6);
    f->sizes.push_back(s);
    return s;
}

bool is_565(BITMAP *bmp)
{
    return bitmap_color_depth(bmp) == 16 && _rgb_g_shift_16 == 5 &&
           ((_rgb_r_shift_16 == 0 && _rgb_b_shift_16 == 11) ||
            (_rgb_r_shift_16 == 11 && _rgb_b_shift_16 == 0));
}

// The text colour's three 5-6-5 fields (top, middle, bottom), whichever way
// red and blue lie, with green always in the middle.
struct fields {
    int16_t top, mid, low;
};

typedef int16_t lanes __attribute__((vector_size(16)));
typedef uint16_t ulanes __attribute__((vector_size(16)));

// Eight pixels at once: each field moves from the pixel toward the text
// colour by weight/32.
inline void blend8(uint16_t *p, const int16_t *weight, const fields &c)
{
    ulanes px;
    lanes w;
    memcpy(&px, p, sizeof px);
    memcpy(&w, weight, sizeof w);
    lanes top = (lanes)(px >> 11), mid = (lanes)((px >> 5) & 63), low = (lanes)(px & 31);
    top += ((c.top - top) * w) >> 5;
    mid += ((c.mid - mid) * w) >> 5;
    low += ((c.low - low) * w) >> 5;
    px = ((ulanes)top << 11) | ((ulanes)mid << 5) | (ulanes)low;
    memcpy(p, &px, sizeof px);
}

inline void blend1(uint16_t *p, int w, const fields &c)
{
    int top = *p >> 11, mid = (*p >> 5) & 63, low = *p & 31;
    top += ((c.top - top) * w) >> 5;
    mid += ((c.mid - mid) * w) >> 5;
    low += ((c.low - low) * w) >> 5;
    *p = static_cast<uint16_t>((top << 11) | (mid << 5) | low);
}

// One row of n pixels. The last eight are loaded before the rest is written,
// so when they overlap the pixels already done, both results come from the
// same original pixels and agree.
void blend_row(uint16_t *p, const int16_t *weight, int n, const fields &c)
{
    if (n < 8) {
        for (int i = 0; i < n; i++)
            blend1(p + i, weight[i], c);
        return;
    }
    uint16_t last[8];
    memcpy(last, p + n - 8, sizeof last);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        blend8(p + i, weight + i, c);
    if (i < n) {
        blend8(last, weight + n - 8, c);
        memcpy(p + n - 8, last, sizeof last);
    }
}

int blend_any(BITMAP *bmp, int back, int fore, int w)
{
    int d = bitmap_color_depth(bmp);
    int r = getr_depth(d, back) + (getr_depth(d, fore) - getr_depth(d, back)) * w / 32;
    int g = getg_depth(d, back) + (getg_depth(d, fore) - getg_depth(d, back)) * w / 32;
    int b = getb_depth(d, back) + (getb_depth(d, fore) - getb_depth(d, back)) * w / 32;
    return makecol_depth(d, r, g, b);
}

// Draws one glyph image with its top-left corner at (gx, gy), clipped to the
// bitmap's clipping rectangle.
void draw_image(BITMAP *bmp, const image &im, int gx, int gy, int colour, bool fast)
{
    int x0 = gx < bmp->cl ? bmp->cl : gx;
    int y0 = gy < bmp->ct ? bmp->ct : gy;
    int x1 = gx + im.w > bmp->cr ? bmp->cr : gx + im.w;
    int y1 = gy + im.h > bmp->cb ? bmp->cb : gy + im.h;
    if (x0 >= x1 || y0 >= y1)
        return;
    fields c = {static_cast<int16_t>((colour >> 11) & 31), static_cast<int16_t>((colour >> 5) & 63),
                static_cast<int16_t>(colour & 31)};
    // When the padded rows lie inside the clipping rectangle they go eight
    // pixels at a time; the padding has weight 0 and leaves its pixels as
    // they are.
    bool whole_rows = fast && gx >= bmp->cl && gx + im.stride <= bmp->cr;
    for (int y = y0; y < y1; y++) {
        const int16_t *w = &im.weight[static_cast<size_t>(y - gy) * im.stride + (x0 - gx)];
        if (whole_rows) {
            uint16_t *p = reinterpret_cast<uint16_t *>(bmp->line[y]) + gx;
            for (int i = 0; i < im.stride; i += 8)
                blend8(p + i, w + i, c);
            continue;
        }
        if (fast) {
            blend_row(reinterpret_cast<uint16_t *>(bmp->line[y]) + x0, w, x1 - x0, c);
            continue;
        }
        for (int x = x0; x < x1; x++, w++) {
            if (*w == 32)
                putpixel(bmp, x, y, colour);
            else if (*w > 0)
                putpixel(bmp, x, y, blend_any(bmp, getpixel(bmp, x, y), colour, *w));
        }
    }
}

void paint_text(BITMAP *bmp, ALFONT_FONT *f, sized *s, const char *text, int x, int y, int base,
                int colour, int bg, bool smooth, bool fast)
{
    if (bg >= 0) {
        int w = alfont_text_length(f, text);
        if (w > 0)
            rectfill(bmp, x, y, x + w - 1, y + s->pixels - 1, bg);
    }
    if (!s->size)
        return;
    int pen = x;
    acquire_bitmap(bmp);
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
        const glyph &g = glyph_of(f, s, *c);
        const image &im = smooth ? g.smooth : g.plain;
        if (im.w > 0)
            draw_image(bmp, im, pen + im.left, base - im.top, colour, fast);
        pen += g.advance;
    }
    release_bitmap(bmp);
}

// The window takes every drawing call as an upload of its own, a pixel at a
// time for text. So the part of it that the text covers is copied into
// memory, drawn on there in the same way, pixel by pixel, and copied back:
// the same pixels in one upload.
void paint_through_memory(BITMAP *bmp, ALFONT_FONT *f, sized *s, const char *text, int x, int y,
                          int base, int colour, int bg, bool smooth)
{
    int x0 = bmp->cr, y0 = bmp->cb, x1 = bmp->cl, y1 = bmp->ct;
    auto cover = [&](int left, int top, int w, int h) {
        if (w <= 0 || h <= 0)
            return;
        x0 = left < x0 ? left : x0;
        y0 = top < y0 ? top : y0;
        x1 = left + w > x1 ? left + w : x1;
        y1 = top + h > y1 ? top + h : y1;
    };
    if (bg >= 0)
        cover(x, y, alfont_text_length(f, text), s->pixels);
    if (s->size) {
        int pen = x;
        for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
            const glyph &g = glyph_of(f, s, *c);
            const image &im = smooth ? g.smooth : g.plain;
            cover(pen + im.left, base - im.top, im.w, im.h);
            pen += g.advance;
        }
    }
    x0 = x0 < bmp->cl ? bmp->cl : x0;
    y0 = y0 < bmp->ct ? bmp->ct : y0;
    x1 = x1 > bmp->cr ? bmp->cr : x1;
    y1 = y1 > bmp->cb ? bmp->cb : y1;
    if (x0 >= x1 || y0 >= y1)
        return;
    BITMAP *copy = create_bitmap_ex(bitmap_color_depth(bmp), x1 - x0, y1 - y0);
    if (!copy) {
        paint_text(bmp, f, s, text, x, y, base, colour, bg, smooth, false);
        return;
    }
    blit(bmp, copy, x0, y0, 0, 0, x1 - x0, y1 - y0);
    paint_text(copy, f, s, text, x - x0, y - y0, base - y0, colour, bg, smooth, false);
    blit(copy, bmp, 0, 0, x0, y0, x1 - x0, y1 - y0);
    destroy_bitmap(copy);
}

void draw_text(BITMAP *bmp, ALFONT_FONT *f, const char *text, int x, int y, int colour, int bg,
               bool smooth)
{
    if (!bmp || !f || !f->current || !text)
        return;
    sized *s = f->current;
    int base = y + s->rise;
    // Direct writes only where the lines are plain memory.
    if (!is_memory_bitmap(bmp))
        paint_through_memory(bmp, f, s, text, x, y, base, colour, bg, smooth);
    else
        paint_text(bmp, f, s, text, x, y, base, colour, bg, smooth, is_565(bmp));
}

}  // namespace

int alfont_init()
{
    if (library)
        return 0;
    return FT_Init_FreeType(&library) == 0 ? 0 : -1;
}

void alfont_exit()
{
    if (library)
        FT_Done_FreeType(library);
    library = nullptr;
}

ALFONT_FONT *alfont_load_font(const char *filename)
{
    if (!library || !filename)
        return nullptr;
    FT_Face face;
    if (FT_New_Face(library, filename, 0, &face) != 0)
        return nullptr;
    ALFONT_FONT *f = new ALFONT_FONT;
    f->face = face;
    return f;
}

void alfont_destroy_font(ALFONT_FONT *f)
{
    if (!f)
        return;
    for (sized *s : f->sizes)
        delete s;  // FT_Done_Face below frees the size objects
    FT_Done_Face(f->face);
    delete f;
}

void alfont_set_font_size(ALFONT_FONT *f, int pixels)
{
    if (!f || pixels <= 0)
        return;
    if (!f->current || f->current->pixels != pixels)
        f->current = size_of(f, pixels);
}

int alfont_get_font_height(ALFONT_FONT *f)
{
    return f && f->current ? f->current->pixels : 0;
}

int alfont_text_length(ALFONT_FONT *f, const char *text)
{
    if (!f || !f->current || !text)
        return 0;
    int w = 0;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++)
        w += glyph_of(f, f->current, *c).advance;
    return w;
}

void alfont_textout_ex(BITMAP *bmp, ALFONT_FONT *f, const char *text, int x, int y, int colour,
                       int bg)
{
    draw_text(bmp, f, text, x, y, colour, bg, false);
}

void alfont_textout_aa_ex(BITMAP *bmp, ALFONT_FONT *f, const char *text, int x, int y,
                          int colour, int bg)
{
    draw_text(bmp, f, text, x, y, colour, bg, true);
}

void alfont_textprintf_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int colour, int bg,
                             const char *format, ...)
{
    if (!format)
        return;
    char small[256];
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n >= 0 && n < static_cast<int>(sizeof small)) {
        draw_text(bmp, f, small, x, y, colour, bg, true);
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), format, again);
        draw_text(bmp, f, big.data(), x, y, colour, bg, true);
    }
    va_end(again);
}
