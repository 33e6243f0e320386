// The kits against their floors and peers, on the game's own font: a
// best-times table of text with a warm glyph cache against FreeType rendering
// every glyph afresh; the texts of the game at their sizes against SDL2_ttf
// rendering them and blitting them to a 16-bit surface; load_gif against
// giflib's own DGifSlurp and SDL2_image's IMG_Load of the same picture.
#include <benchmark/benchmark.h>

#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include "alfont.h"
#include "algif.h"
#include "world.h"

namespace {

// The data directory is fixed at build time by the OVALON_DATA_DIR macro.
const char *const FONT = OVALON_DATA_DIR "/images/ActionIs.ttf";

// Bitmaps and colours need no display: the system driver without a timer.
void start()
{
    // Every benchmark calls start, and the static flag makes only the first call initialise
    // Allegro and the kits.
    static bool started;
    if (started)
        return;
    started = true;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // Bitmaps created later are 16-bit, which the hand blend in the FreeType benchmark relies on.
    set_color_depth(16);
    algif_init();
    alfont_init();
}

// Eighty texts of about ten characters, four to a row as the best-times
// screens draw them.
std::vector<std::string> table_texts()
{
    // Four texts per row for 20 rows. Row 8, for example, gives "9. place", "CECILE I", "1:44:52
    // h" and "396 seconds".
    static const char *names[] = {"ANNA", "BOB KRAL", "CECILE", "DMITRI", "EVA", "FRANTA Z"};
    std::vector<std::string> t;
    char s[32];
    for (int row = 0; row < 20; row++) {
        snprintf(s, sizeof s, "%d. place", row + 1);
        t.push_back(s);
        t.push_back(names[row % 6] + std::string(" ") + char('A' + row));
        snprintf(s, sizeof s, "%d:%02d:%02d h", row / 7, (row * 13) % 60, (row * 29) % 60);
        t.push_back(s);
        snprintf(s, sizeof s, "%d seconds", 100 + row * 37);
        t.push_back(s);
    }
    return t;
}

void BM_TextTableCached(benchmark::State &state)
{
    start();
    ALFONT_FONT *f = alfont_load_font(FONT);
    BITMAP *bmp = create_bitmap(800, 600);
    clear_to_color(bmp, makecol(255, 255, 255));
    std::vector<std::string> texts = table_texts();
    int blue = makecol(0, 0, 255);
    // Text i goes in column i % 4, 180 px apart from x 60, and row i / 4, 24 px apart from y 100;
    // the last row sits at y 556. The size is set before each text, as the game does.
    auto draw = [&] {
        for (size_t i = 0; i < texts.size(); i++) {
            alfont_set_font_size(f, 20);
            alfont_textprintf_aa_ex(bmp, f, 60 + static_cast<int>(i % 4) * 180,
                                    100 + static_cast<int>(i / 4) * 24, blue, -1, "%s",
                                    texts[i].c_str());
        }
    };
    draw();  // warms the cache
    for (auto _ : state) {
        draw();
        // Keeps the writes into bmp from being optimised away.
        benchmark::ClobberMemory();
    }
    destroy_bitmap(bmp);
    alfont_destroy_font(f);
}
BENCHMARK(BM_TextTableCached)->Unit(benchmark::kMicrosecond);

// The same table with FreeType rendering each glyph as it is drawn, blended
// into the bitmap the same way.
void BM_TextTableFreeTypeUncached(benchmark::State &state)
{
    start();
    FT_Library lib;
    FT_Face face;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, FONT, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, 20);
    // The ascender is in 26.6 fixed point; +63 >> 6 rounds it up to whole pixels, turning the
    // row's top y into a baseline.
    int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    BITMAP *bmp = create_bitmap(800, 600);
    clear_to_color(bmp, makecol(255, 255, 255));
    std::vector<std::string> texts = table_texts();
    int blue = makecol(0, 0, 255);
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); i++) {
            int pen = 60 + static_cast<int>(i % 4) * 180;
            int base = 100 + static_cast<int>(i / 4) * 24 + ascender;
            for (unsigned char c : texts[i]) {
                // FT_LOAD_RENDER rasterises the glyph anew on every call, which is the uncached
                // cost being measured. Glyphs that fail to load are skipped.
                if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                    continue;
                FT_GlyphSlot g = face->glyph;
                for (unsigned y = 0; y < g->bitmap.rows; y++)
                    for (unsigned x = 0; x < g->bitmap.width; x++) {
                        // Reads the rendered glyph as one coverage byte per pixel, with pitch
                        // bytes per row.
                        int a = g->bitmap.buffer[y * g->bitmap.pitch + x];
                        int px = pen + g->bitmap_left + static_cast<int>(x);
                        int py = base - g->bitmap_top + static_cast<int>(y);
                        if (a && px >= 0 && px < bmp->w && py >= 0 && py < bmp->h) {
                            uint16_t *p = reinterpret_cast<uint16_t *>(bmp->line[py]) + px;
                            // Spreads an RGB565 pixel over 32 bits, green in the upper half and
                            // red and blue in the lower half, so one multiply blends all three
                            // channels without carries crossing between them.
                            uint32_t b = (*p | (uint32_t(*p) << 16)) & 0x07E0F81F;
                            uint32_t f = (blue | (uint32_t(blue) << 16)) & 0x07E0F81F;
                            // Coverage is cut to 0..32: a = 255 gives 32 (full blue), a = 128
                            // gives 16. The result is b + (f - b) * alpha / 32, then folded back
                            // to 16 bits with r | r >> 16.
                            uint32_t r = (((f - b) * ((a + 4) >> 3) >> 5) + b) & 0x07E0F81F;
                            *p = static_cast<uint16_t>(r | (r >> 16));
                        }
                    }
                // The advance is in 26.6 fixed point; +32 >> 6 rounds it to the nearest pixel.
                pen += static_cast<int>((g->advance.x + 32) >> 6);
            }
        }
        benchmark::ClobberMemory();
    }
    destroy_bitmap(bmp);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_TextTableFreeTypeUncached)->Unit(benchmark::kMicrosecond);

// Screens change sizes between texts (20, 29, 30, 34): the kit keeps a size
// object per size, where FreeType alone sets the size again each time.
void BM_FontSizeSwitch(benchmark::State &state)
{
    start();
    ALFONT_FONT *f = alfont_load_font(FONT);
    // Both sizes are set once before timing, so the loop measures only switching between sizes the
    // font already has.
    alfont_set_font_size(f, 20);
    alfont_set_font_size(f, 34);
    for (auto _ : state) {
        alfont_set_font_size(f, 20);
        alfont_set_font_size(f, 34);
    }
    alfont_destroy_font(f);
}
BENCHMARK(BM_FontSizeSwitch);

// No start() here, since this one uses FreeType alone and no Allegro.
void BM_FontSizeSwitchFreeType(benchmark::State &state)
{
    FT_Library lib;
    FT_Face face;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, FONT, 0, &face);
    for (auto _ : state) {
        FT_Set_Pixel_Sizes(face, 0, 20);
        FT_Set_Pixel_Sizes(face, 0, 34);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_FontSizeSwitchFreeType);

// What the game writes, at the sizes it writes it: the best-times rows (20),
// a typed name (25), the level time (29, 30), the score (34) and the
// life-egg hint (44).
struct sized_text {
    int size;
    const char *text;
};
// Thirteen texts; every size stays below 64 because the SDL_ttf benchmark indexes its font array
// by size.
const sized_text game_texts[] = {
    {20, "ANNA KRAL"}, {20, ": 7"}, {20, ":42"}, {20, "1"}, {20, "DMITRI B"}, {20, ":59"},
    {25, "TESTER NAME"}, {29, "0 : 4 : 37"}, {30, "0: 1 :15 "}, {30, "3"}, {34, "       "},
    {34, "27"}, {44, "Press  E  for Life "},
};

void BM_GameTextsKit(benchmark::State &state)
{
    start();
    ALFONT_FONT *f = alfont_load_font(FONT);
    BITMAP *bmp = create_bitmap(800, 600);
    clear_to_color(bmp, makecol(0, 0, 0));
    int yellow = makecol(255, 255, 0);
    auto draw = [&] {
        int y = 10;
        for (const sized_text &t : game_texts) {
            alfont_set_font_size(f, t.size);
            alfont_textprintf_aa_ex(bmp, f, 40, y, yellow, -1, "%s", t.text);
            y += 45;
        }
    };
    draw();  // warms the cache
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    // Counting texts as items gives a per-text time that compares directly with the SDL_ttf run.
    state.SetItemsProcessed(state.iterations() * (sizeof game_texts / sizeof *game_texts));
    destroy_bitmap(bmp);
    alfont_destroy_font(f);
}
BENCHMARK(BM_GameTextsKit)->Unit(benchmark::kMicrosecond);

void BM_GameTextsSdlTtf(benchmark::State &state)
{
    TTF_Init();
    // One font is opened per distinct size, before timing, so the loop measures only rendering and
    // blitting.
    TTF_Font *fonts[64] = {};
    for (const sized_text &t : game_texts)
        if (!fonts[t.size])
            fonts[t.size] = TTF_OpenFont(FONT, t.size);
    // An RGB565 target like the kit's 16-bit bitmap, so each blit also converts the blended text
    // into that format.
    SDL_Surface *target = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Color yellow = {255, 255, 0, 255};
    for (auto _ : state) {
        int y = 10;
        for (const sized_text &t : game_texts) {
            SDL_Surface *text = TTF_RenderText_Blended(fonts[t.size], t.text, yellow);
            if (!text) {
                state.SkipWithError("TTF_RenderText_Blended failed");
                // The break ends this pass's texts; after SkipWithError the benchmark's loop ends.
                break;
            }
            SDL_Rect at = {40, y, 0, 0};
            SDL_BlitSurface(text, nullptr, target, &at);
            SDL_FreeSurface(text);
            y += 45;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (sizeof game_texts / sizeof *game_texts));
    SDL_FreeSurface(target);
    for (TTF_Font *f : fonts)
        if (f)
            TTF_CloseFont(f);
    TTF_Quit();
}
BENCHMARK(BM_GameTextsSdlTtf)->Unit(benchmark::kMicrosecond);

// An 800x600 picture of 256 colours: smooth bands with speckles, so the LZW
// codes are neither trivial nor noise.
const std::string &picture()
{
    // Made once per process and cached in the static path; later calls return the same file.
    static std::string path;
    if (!path.empty())
        return path;
    path = std::string(world_tmpdir()) + "/picture.gif";
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; i++)
        colours[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                  static_cast<GifByteType>((i * 7) & 255)};
    ColorMapObject *map = GifMakeMapObject(256, colours.data());
    int err;
    // false makes giflib overwrite a file an earlier run left behind instead of failing.
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &err);
    EGifPutScreenDesc(gif, 800, 600, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, 800, 600, false, nullptr);
    std::vector<GifPixelType> row(800);
    unsigned seed = 1;
    for (int y = 0; y < 600; y++) {
        for (int x = 0; x < 800; x++) {
            // A fixed seed gives the same picture on every run.
            seed = seed * 1103515245 + 12345;
            int v = (x / 6 + y / 5) & 255;
            // About one pixel in nine (seed >> 16 divisible by 9) takes a pseudo-random index. The
            // rest follow diagonal bands: x = 12, y = 10 gives 2 + 2 = 4.
            row[x] = static_cast<GifPixelType>((seed >> 16) % 9 == 0 ? (seed >> 8) & 255 : v);
        }
        EGifPutLine(gif, row.data(), 800);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return path;
}

void BM_LoadGif(benchmark::State &state)
{
    start();
    const std::string &path = picture();
    for (auto _ : state) {
        // Each pass decodes into a fresh bitmap and frees it, so the time includes allocating it.
        BITMAP *bmp = load_gif(path.c_str(), nullptr);
        if (!bmp)
            state.SkipWithError("load_gif failed");
        benchmark::DoNotOptimize(bmp);
        destroy_bitmap(bmp);
    }
}
BENCHMARK(BM_LoadGif)->Unit(benchmark::kMicrosecond);

void BM_GiflibSlurp(benchmark::State &state)
{
    const std::string &path = picture();
    for (auto _ : state) {
        int err;
        GifFileType *gif = DGifOpenFileName(path.c_str(), &err);
        // DGifSlurp decodes every image into SavedImages, which DGifCloseFile frees each pass.
        if (!gif || DGifSlurp(gif) != GIF_OK)
            state.SkipWithError("DGifSlurp failed");
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &err);
    }
}
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMicrosecond);

void BM_SdlImageLoad(benchmark::State &state)
{
    const std::string &path = picture();
    IMG_Init(0);
    for (auto _ : state) {
        SDL_Surface *s = IMG_Load(path.c_str());
        if (!s)
            state.SkipWithError("IMG_Load failed");
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
    }
    IMG_Quit();
}
BENCHMARK(BM_SdlImageLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
