// GIF pictures for Allegro, decoded record by record with giflib straight into
// Allegro bitmaps, so no intermediate copy of the whole picture is kept.
#include "algif.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Larger canvases come only from damaged headers; refusing them keeps a
// corrupt file from asking for gigabytes.
const int MAX_SIDE = 16384;
const long MAX_PIXELS = 1L << 26;

// A picture held in memory (a datafile object), read through giflib's callback.
struct memory_source {
    const unsigned char *data;
    long size, pos;
};

int read_memory(GifFileType *gif, GifByteType *out, int want)
{
    memory_source *src = static_cast<memory_source *>(gif->UserData);
    long left = src->size - src->pos;
    long n = want < left ? want : left;
    memcpy(out, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

void close_gif(GifFileType *gif)
{
    int err;
    DGifCloseFile(gif, &err);
}

// Colours of one frame's map, in the current colour depth. Built at each load
// because Allegro's 16-bit layout changes when the graphics mode is set.
void colour_table(const ColorMapObject *map, int table[256])
{
    for (int i = 0; i < 256; i++) {
        if (map && i < map->ColorCount) {
            const GifColorType &c = map->Colors[i];
            table[i] = makecol(c.Red, c.Green, c.Blue);
        } else {
            table[i] = makecol(0, 0, 0);
        }
    }
}

template <typename T>
void put_row(BITMAP *bmp, int x, int y, const GifByteType *idx, int n, const int *table,
             int transparent)
{
    T *p = reinterpret_cast<T *>(bmp->line[y]) + x;
    for (int i = 0; i < n; i++)
        if (idx[i] != transparent)
            p[i] = static_cast<T>(table[idx[i]]);
}

// Writes n palette indices at (x, y); transparent ones leave the pixel alone.
void draw_row(BITMAP *bmp, int x, int y, const GifByteType *idx, int n, const int *table,
              int transparent)
{
    switch (bitmap_color_depth(bmp)) {
    case 8:
        put_row<uint8_t>(bmp, x, y, idx, n, table, transparent);
        break;
    case 15:
    case 16:
        put_row<uint16_t>(bmp, x, y, idx, n, table, transparent);
        break;
    case 32:
        put_row<uint32_t>(bmp, x, y, idx, n, table, transparent);
        break;
    default:
        for (int i = 0; i < n; i++)
            if (idx[i] != transparent)
                putpixel(bmp, x + i, y, table[idx[i]]);
    }
}

// What the graphics control extension before an image says about it.
struct control {
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0;
    int transparent = NO_TRANSPARENT_COLOR;
};

// Reads one extension record; a graphics control block updates `ctl`.
bool read_extension(GifFileType *gif, control &ctl)
{
    int code;
    GifByteType *block;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(4, block + 1, &gcb) == GIF_OK) {
            ctl.disposal = gcb.DisposalMode;
            ctl.delay = gcb.DelayTime;
            ctl.transparent = gcb.TransparentColor;
        }
    }
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The decoder's walk through a file: the canvas it draws on and the place of
// the image read last.
struct decoder {
    GifFileType *gif = nullptr;
    BITMAP *canvas = nullptr;
    std::vector<GifByteType> row;
    int left = 0, top = 0, width = 0, height = 0;  // last image, clipped to the canvas
};

bool make_canvas(decoder &d)
{
    GifFileType *gif = d.gif;
    int w = gif->SWidth, h = gif->SHeight;
    // A zero screen size in the header: take the first image's extent.
    if (w <= 0)
        w = gif->Image.Left + gif->Image.Width;
    if (h <= 0)
        h = gif->Image.Top + gif->Image.Height;
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE || static_cast<long>(w) * h > MAX_PIXELS)
        return false;
    d.canvas = create_bitmap(w, h);
    if (!d.canvas)
        return false;
    clear_to_color(d.canvas, bitmap_mask_color(d.canvas));
    return true;
}

// Decodes the image whose descriptor was just read onto the canvas.
bool draw_image(decoder &d, const control &ctl)
{
    GifFileType *gif = d.gif;
    const GifImageDesc &img = gif->Image;
    if (img.Width <= 0 || img.Height <= 0 || img.Width > MAX_SIDE || img.Height > MAX_SIDE)
        return false;
    if (!d.canvas && !make_canvas(d))
        return false;
    const ColorMapObject *map = img.ColorMap ? img.ColorMap : gif->SColorMap;
    if (!map)
        return false;
    int table[256];
    colour_table(map, table);

    BITMAP *c = d.canvas;
    int x0 = img.Left < c->w ? img.Left : c->w;
    int x1 = img.Left + img.Width < c->w ? img.Left + img.Width : c->w;
    d.left = x0;
    d.top = img.Top < c->h ? img.Top : c->h;
    d.width = x1 - x0;
    d.height = (img.Top + img.Height < c->h ? img.Top + img.Height : c->h) - d.top;

    d.row.resize(img.Width);
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    int passes = img.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; pass++) {
        int first = img.Interlace ? start[pass] : 0, by = img.Interlace ? step[pass] : 1;
        for (int r = first; r < img.Height; r += by) {
            if (DGifGetLine(gif, d.row.data(), img.Width) == GIF_ERROR)
                return false;
            int y = img.Top + r;
            if (y < c->h && d.width > 0)
                draw_row(c, x0, y, d.row.data(), d.width, table, ctl.transparent);
        }
    }
    return true;
}

void fill_palette(const GifFileType *gif, RGB *pal)
{
    const ColorMapObject *map = gif->SColorMap ? gif->SColorMap : gif->Image.ColorMap;
    for (int i = 0; i < PAL_SIZE; i++) {
        if (map && i < map->ColorCount) {
            pal[i].r = map->Colors[i].Red >> 2;
            pal[i].g = map->Colors[i].Green >> 2;
            pal[i].b = map->Colors[i].Blue >> 2;
        } else {
            pal[i].r = pal[i].g = pal[i].b = 0;
        }
        pal[i].filler = 0;
    }
}

// The first image of an opened file as a bitmap; closes the file.
BITMAP *first_picture(GifFileType *gif, RGB *pal)
{
    if (!gif)
        return nullptr;
    decoder d;
    d.gif = gif;
    control ctl;
    bool ok = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!read_extension(gif, ctl))
                break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            ok = DGifGetImageDesc(gif) != GIF_ERROR && draw_image(d, ctl);
            break;
        } else {
            break;  // the trailer before any image: nothing to show
        }
    }
    if (ok && pal)
        fill_palette(gif, pal);
    close_gif(gif);
    if (!ok && d.canvas) {
        destroy_bitmap(d.canvas);
        d.canvas = nullptr;
    }
    return d.canvas;
}

BITMAP *load_gif_bitmap(const char *filename, RGB *pal)
{
    return load_gif(filename, pal);
}

// Datafile objects of type "GIF " hold a GIF file's bytes.
void *load_gif_object(PACKFILE *f, long size)
{
    if (size <= 0)
        return nullptr;
    std::vector<unsigned char> bytes(size);
    if (pack_fread(bytes.data(), size, f) != size)
        return nullptr;
    memory_source src = {bytes.data(), size, 0};
    int err;
    return first_picture(DGifOpen(&src, read_memory, &err), nullptr);
}

void destroy_gif_object(void *data)
{
    if (data)
        destroy_bitmap(static_cast<BITMAP *>(data));
}

}  // namespace

void algif_init()
{
    register_bitmap_file_type("gif", load_gif_bitmap, nullptr);
    register_datafile_object(DAT_ID('G', 'I', 'F', ' '), load_gif_object, destroy_gif_object);
}

BITMAP *load_gif(const char *filename, RGB *pal)
{
    if (!filename)
        return nullptr;
    int err;
    return first_picture(DGifOpenFileName(filename, &err), pal);
}

int algif_load_animation(const char *filename, BITMAP ***frames, int **delays)
{
    if (!filename || !frames || !delays)
        return 0;
    int err;
    decoder d;
    d.gif = DGifOpenFileName(filename, &err);
    if (!d.gif)
        return 0;

    std::vector<BITMAP *> got;
    std::vector<int> waits;
    BITMAP *saved = nullptr;  // the canvas before a "restore to previous" frame
    control ctl;
    bool ok = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(d.gif, &type) == GIF_ERROR)
            break;
        if (type == TERMINATE_RECORD_TYPE) {
            ok = !got.empty();
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            if (!read_extension(d.gif, ctl))
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(d.gif) == GIF_ERROR)
            break;
        if (!d.canvas && !make_canvas(d))
            break;

        if (ctl.disposal == DISPOSE_PREVIOUS) {
            if (!saved)
                saved = create_bitmap(d.canvas->w, d.canvas->h);
            if (!saved)
                break;
            blit(d.canvas, saved, 0, 0, 0, 0, d.canvas->w, d.canvas->h);
        }
        if (!draw_image(d, ctl))
            break;
        BITMAP *frame = create_bitmap(d.canvas->w, d.canvas->h);
        if (!frame)
            break;
        blit(d.canvas, frame, 0, 0, 0, 0, d.canvas->w, d.canvas->h);
        got.push_back(frame);
        waits.push_back(ctl.delay);

        // The disposal prepares the canvas for the next frame.
        if (ctl.disposal == DISPOSE_BACKGROUND && d.width > 0 && d.height > 0)
            rectfill(d.canvas, d.left, d.top, d.left + d.width - 1, d.top + d.height - 1,
                     bitmap_mask_color(d.canvas));
        else if (ctl.disposal == DISPOSE_PREVIOUS && saved)
            blit(saved, d.canvas, 0, 0, 0, 0, d.canvas->w, d.canvas->h);
        ctl = control();
    }
    close_gif(d.gif);
    if (saved)
        destroy_bitmap(saved);
    if (d.canvas)
        destroy_bitmap(d.canvas);

    int n = static_cast<int>(got.size());
    BITMAP **out = ok ? static_cast<BITMAP **>(malloc(n * sizeof *out)) : nullptr;
    int *outd = ok ? static_cast<int *>(malloc(n * sizeof *outd)) : nullptr;
    if (!out || !outd) {
        free(out);
        free(outd);
        for (BITMAP *b : got)
            destroy_bitmap(b);
        return 0;
    }
    for (int i = 0; i < n; i++) {
        out[i] = got[i];
        outd[i] = waits[i];
    }
    *frames = out;
    *delays = outd;
    return n;
}

void algif_destroy_animation(BITMAP **frames, int *delays, int count)
{
    if (frames)
        for (int i = 0; i < count; i++)
            if (frames[i])
                destroy_bitmap(frames[i]);
    free(frames);
    free(delays);
}
