// A bitmap that Allegro takes for video memory, as it takes the window: a
// memory bitmap's pixels and drawing routines, flagged as video, with every
// drawing call made on it from outside counted as one upload. Reads (getpixel,
// blits from it) are not counted.
#pragma once

#include <allegro.h>

struct video_like {
    BITMAP *bmp;
    GFX_VTABLE table;
    static inline GFX_VTABLE *memory;
    static inline int uploads;
    static inline int depth_of_call;

    explicit video_like(int depth = 16, int w = 800, int h = 600)
    {
        bmp = create_bitmap_ex(depth, w, h);
        memory = bmp->vtable;
        table = *memory;
        table.putpixel = [](BITMAP *b, int x, int y, int c) { call(memory->putpixel, b, x, y, c); };
        table.hline = [](BITMAP *b, int x1, int y, int x2, int c) { call(memory->hline, b, x1, y, x2, c); };
        table.vline = [](BITMAP *b, int x, int y1, int y2, int c) { call(memory->vline, b, x, y1, y2, c); };
        table.hfill = [](BITMAP *b, int x1, int y, int x2, int c) { call(memory->hfill, b, x1, y, x2, c); };
        table.rectfill = [](BITMAP *b, int x1, int y1, int x2, int y2, int c) {
            call(memory->rectfill, b, x1, y1, x2, y2, c);
        };
        table.clear_to_color = [](BITMAP *b, int c) { call(memory->clear_to_color, b, c); };
        table.draw_sprite = [](BITMAP *b, BITMAP *s, int x, int y) { call(memory->draw_sprite, b, s, x, y); };
        table.blit_from_memory = [](BITMAP *s, BITMAP *d, int sx, int sy, int dx, int dy, int w, int h) {
            call(memory->blit_from_memory, s, d, sx, sy, dx, dy, w, h);
        };
        table.blit_to_self = [](BITMAP *s, BITMAP *d, int sx, int sy, int dx, int dy, int w, int h) {
            call(memory->blit_to_self, s, d, sx, sy, dx, dy, w, h);
        };
        table.masked_blit = [](BITMAP *s, BITMAP *d, int sx, int sy, int dx, int dy, int w, int h) {
            call(memory->masked_blit, s, d, sx, sy, dx, dy, w, h);
        };
        bmp->vtable = &table;
        bmp->id |= BMP_ID_VIDEO;
        uploads = 0;
    }

    ~video_like()
    {
        bmp->id &= ~BMP_ID_VIDEO;
        bmp->vtable = memory;
        destroy_bitmap(bmp);
    }

    video_like(const video_like &) = delete;
    video_like &operator=(const video_like &) = delete;

    // Routines that call others of the table (rectfill its hfill, say)
    // count once.
    template <class Fn, class... Args>
    static void call(Fn fn, Args... args)
    {
        if (depth_of_call++ == 0)
            uploads++;
        fn(args...);
        depth_of_call--;
    }
};

// Makes a bitmap the screen for as long as it lives.
struct screen_as {
    BITMAP *before;
    explicit screen_as(BITMAP *bmp) : before(screen) { screen = bmp; }
    ~screen_as() { screen = before; }
};
