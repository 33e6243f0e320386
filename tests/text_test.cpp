// The text kit drawing with a real TrueType font onto 16-bit memory bitmaps.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "world.h"

namespace {

const char *const FONT = "/usr/share/fonts/opentype/dosis/Dosis-SemiBold.otf";

// The box around every pixel that differs from `back`; empty when none does.
struct box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

box ink(BITMAP *bmp, int back)
{
    box b;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (getpixel(bmp, x, y) != back) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_init();
        set_color_depth(16);
        font = alfont_load_font(FONT);
        ASSERT_NE(font, nullptr) << FONT;
        bmp = create_bitmap(400, 200);
        clear_to_color(bmp, makecol(0, 0, 0));
    }
    void TearDown() override
    {
        destroy_bitmap(bmp);
        alfont_destroy_font(font);
    }
    ALFONT_FONT *font = nullptr;
    BITMAP *bmp = nullptr;
};

TEST_F(Text, MissingOrBrokenFontGivesNull)
{
    std::string junk = std::string(world_tmpdir()) + "/junk.ttf";
    FILE *f = fopen(junk.c_str(), "w");
    fputs("not a font at all", f);
    fclose(f);
    EXPECT_EQ(alfont_load_font("/no/such/font.ttf"), nullptr);
    EXPECT_EQ(alfont_load_font(junk.c_str()), nullptr);
}

TEST_F(Text, BackgroundBoxIsSummedAdvancesWideAndPixelSizeHigh)
{
    const int back = makecol(0, 0, 0), fill = makecol(0, 0, 255);
    for (int size : {20, 34}) {
        for (bool smooth : {false, true}) {
            clear_to_color(bmp, back);
            alfont_set_font_size(font, size);
            EXPECT_EQ(alfont_get_font_height(font), size);
            // Blanks draw no ink, so what shows is the box alone.
            const char *blanks = "       ";
            int width = alfont_text_length(font, blanks);
            int one = alfont_text_length(font, " ");
            EXPECT_GT(one, 0);
            EXPECT_EQ(width, 7 * one);
            if (smooth)
                alfont_textout_aa_ex(bmp, font, blanks, 30, 40, makecol(255, 255, 255), fill);
            else
                alfont_textout_ex(bmp, font, blanks, 30, 40, makecol(255, 255, 255), fill);
            box b = ink(bmp, back);
            EXPECT_EQ(b.x0, 30);
            EXPECT_EQ(b.y0, 40);
            EXPECT_EQ(b.x1 - b.x0 + 1, width) << "size " << size;
            EXPECT_EQ(b.y1 - b.y0 + 1, size) << "size " << size;
            EXPECT_EQ(getpixel(bmp, 30 + width / 2, 40 + size / 2), fill);
        }
    }
    // A text of ink: the box spans the advances of its letters.
    alfont_set_font_size(font, 30);
    clear_to_color(bmp, back);
    alfont_textout_ex(bmp, font, "0123", 10, 10, makecol(255, 255, 255), fill);
    int sum = 0;
    for (const char *c : {"0", "1", "2", "3"})
        sum += alfont_text_length(font, c);
    EXPECT_EQ(alfont_text_length(font, "0123"), sum);
    EXPECT_EQ(getpixel(bmp, 10, 10), fill);
    EXPECT_EQ(getpixel(bmp, 10 + sum - 1, 10 + 29), fill);
    EXPECT_EQ(getpixel(bmp, 10 + sum, 10 + 29), back);
    EXPECT_EQ(getpixel(bmp, 10, 10 + 30), back);
}

TEST_F(Text, PlainTextHasTwoColoursSmoothTextBlendsItsEdges)
{
    const int back = makecol(0, 0, 128), fore = makecol(255, 255, 0);
    alfont_set_font_size(font, 30);
    alfont_textout_ex(bmp, font, "Ovalon", 10, 10, fore, -1);
    std::set<int> colours;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            colours.insert(getpixel(bmp, x, y));
    EXPECT_EQ(colours, (std::set<int>{makecol(0, 0, 0), fore}));

    // Over a background that is kept (bg -1), edges mix text and background.
    clear_to_color(bmp, back);
    alfont_textprintf_aa_ex(bmp, font, 10, 10, fore, -1, "%s %d", "Ovalon", 42);
    int between = 0, solid = 0;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++) {
            int c = getpixel(bmp, x, y);
            if (c == fore)
                solid++;
            else if (c != back) {
                // Never more blue than the background, never past the text.
                EXPECT_LE(getb(c), 128 + 8);
                if (getr(c) > 40 && getr(c) < 215 && getb(c) > 20 && getb(c) < 108)
                    between++;
            }
        }
    EXPECT_GT(solid, 0);
    EXPECT_GT(between, 50) << "partly covered pixels are mixed colours";
}

TEST_F(Text, TextHangsFromItsTopLeftCornerAtEverySize)
{
    const int back = makecol(0, 0, 0), fore = makecol(255, 255, 255);
    std::string ascii;
    for (int c = 33; c < 127; c++)
        ascii += static_cast<char>(c);
    // The game's own font when it has been built: its ascender lies far
    // above its letters.
    for (const char *path : {FONT, OVALON_DATA_DIR "/images/ActionIs.ttf"}) {
        ALFONT_FONT *f = alfont_load_font(path);
        if (!f)
            continue;
        for (int size : {16, 20, 29, 30, 34, 40}) {
            SCOPED_TRACE(std::string(path) + " size " + std::to_string(size));
            alfont_set_font_size(f, size);
            // The tallest glyphs reach y and none goes above it, whatever
            // the size, so texts at one y share their top line.
            clear_to_color(bmp, back);
            alfont_textout_aa_ex(bmp, f, ascii.substr(0, 40).c_str(), 5, 60, fore, -1);
            alfont_textout_ex(bmp, f, ascii.substr(40).c_str(), 5, 120, fore, -1);
            box top = ink(bmp, back);
            EXPECT_EQ(top.y0, 60);
            // and all of printable ASCII, deepest descender included, stays
            // inside the box of the pixel size.
            for (bool smooth : {false, true}) {
                clear_to_color(bmp, back);
                if (smooth)
                    alfont_textout_aa_ex(bmp, f, ascii.c_str(), 5, 60, fore, -1);
                else
                    alfont_textout_ex(bmp, f, ascii.c_str(), 5, 60, fore, -1);
                box all = ink(bmp, back);
                EXPECT_GE(all.y0, 60);
                EXPECT_LE(all.y1, 60 + size - 1);
            }
            // Digits keep inside the box that a background fill erases.
            for (bool smooth : {false, true}) {
                clear_to_color(bmp, back);
                if (smooth)
                    alfont_textout_aa_ex(bmp, f, "0123456789", 5, 60, fore, -1);
                else
                    alfont_textout_ex(bmp, f, "0123456789", 5, 60, fore, -1);
                box b = ink(bmp, back);
                ASSERT_FALSE(b.empty());
                EXPECT_GE(b.y0, 60);
                EXPECT_LT(b.y1, 60 + size);
                EXPECT_LT(b.y0, 60 + size / 3) << "digits stand near the top";
                EXPECT_LE(b.x1, 5 + alfont_text_length(f, "0123456789"));
            }
        }
        alfont_destroy_font(f);
    }

    // A larger size draws larger glyphs, and going back to the smaller size
    // shrinks them again.
    int height[3];
    int i = 0;
    for (int size : {16, 40, 16}) {
        clear_to_color(bmp, back);
        alfont_set_font_size(font, size);
        alfont_textout_aa_ex(bmp, font, "HEH", 50, 60, fore, -1);
        box b = ink(bmp, back);
        height[i++] = b.y1 - b.y0 + 1;
    }
    EXPECT_GT(height[1], height[0] * 2);
    EXPECT_EQ(height[2], height[0]);
}

TEST_F(Text, ClippedTextMatchesTheUnclippedTextInsideTheClip)
{
    const int back = makecol(40, 90, 160), fore = makecol(250, 240, 10);
    alfont_set_font_size(font, 40);
    clear_to_color(bmp, back);
    alfont_textout_aa_ex(bmp, font, "Wavy Mix 0123", 5, 10, fore, -1);
    BITMAP *clipped = create_bitmap(bmp->w, bmp->h);
    // Left edges that cut glyph rows into every width from 1 to beyond 8.
    for (int cl = 7; cl < 60; cl += 3) {
        clear_to_color(clipped, back);
        int cr = cl + 5 + cl % 17;
        set_clip_rect(clipped, cl, 20, cr, 45);
        alfont_textout_aa_ex(clipped, font, "Wavy Mix 0123", 5, 10, fore, -1);
        set_clip_rect(clipped, 0, 0, clipped->w - 1, clipped->h - 1);
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++) {
                bool inside = x >= cl && x <= cr && y >= 20 && y <= 45;
                ASSERT_EQ(getpixel(clipped, x, y), inside ? getpixel(bmp, x, y) : back)
                    << "clip " << cl << ".." << cr << " pixel " << x << "," << y;
            }
    }
    destroy_bitmap(clipped);
}

// Bitmaps other than 16-bit memory ones (the window, for one) are drawn pixel
// by pixel; they show the same text.
TEST_F(Text, ThirtyTwoBitBitmapShowsTheSameText)
{
    alfont_set_font_size(font, 30);
    for (bool smooth : {false, true}) {
        set_color_depth(32);
        BITMAP *deep = create_bitmap(200, 60);
        clear_to_color(deep, makecol(0, 0, 128));
        int fore32 = makecol(255, 255, 0);
        set_color_depth(16);
        BITMAP *shallow = create_bitmap(200, 60);
        clear_to_color(shallow, makecol(0, 0, 128));
        int fore16 = makecol(255, 255, 0);
        if (smooth) {
            alfont_textout_aa_ex(deep, font, "Egg 42", 5, 5, fore32, -1);
            alfont_textout_aa_ex(shallow, font, "Egg 42", 5, 5, fore16, -1);
        } else {
            alfont_textout_ex(deep, font, "Egg 42", 5, 5, fore32, -1);
            alfont_textout_ex(shallow, font, "Egg 42", 5, 5, fore16, -1);
        }
        int inked = 0;
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 200; x++) {
                int d = getpixel(deep, x, y), s = getpixel(shallow, x, y);
                inked += d != makecol32(0, 0, 128);
                ASSERT_NEAR(getr32(d), getr16(s), 12) << x << "," << y << " smooth " << smooth;
                ASSERT_NEAR(getg32(d), getg16(s), 12) << x << "," << y << " smooth " << smooth;
                ASSERT_NEAR(getb32(d), getb16(s), 12) << x << "," << y << " smooth " << smooth;
            }
        EXPECT_GT(inked, 100);
        destroy_bitmap(deep);
        destroy_bitmap(shallow);
    }
}

TEST_F(Text, EveryByteDrawsAndNothingLeavesTheBitmap)
{
    // A small bitmap inside a larger one's memory would show stray writes;
    // a sub-bitmap does exactly that.
    BITMAP *sub = create_sub_bitmap(bmp, 100, 50, 60, 30);
    clear_to_color(bmp, makecol(0, 0, 0));
    std::string all;
    for (int c = 1; c < 256; c++)
        all += static_cast<char>(c);
    alfont_set_font_size(font, 40);
    int fore = makecol(255, 255, 255);
    for (int x : {-30, 20, 50})
        for (int y : {-20, 5, 20}) {
            alfont_textout_ex(sub, font, all.c_str(), x, y, fore, -1);
            alfont_textout_aa_ex(sub, font, all.c_str(), x, y, fore, makecol(9, 9, 9));
            alfont_textprintf_aa_ex(sub, font, x, y, fore, -1, "%s", all.c_str());
        }
    box b = ink(bmp, makecol(0, 0, 0));
    EXPECT_GE(b.x0, 100);
    EXPECT_GE(b.y0, 50);
    EXPECT_LE(b.x1, 159);
    EXPECT_LE(b.y1, 79);
    EXPECT_GT(alfont_text_length(font, "\xe9\xe8\xff"), 0) << "Latin-1 letters have width";
    destroy_bitmap(sub);

    // A long formatted text is not cut short.
    std::string wide(600, 'W');
    alfont_set_font_size(font, 10);
    clear_to_color(bmp, makecol(0, 0, 0));
    alfont_textprintf_aa_ex(bmp, font, -alfont_text_length(font, wide.c_str()) + 20, 0, fore, -1,
                            "%s", wide.c_str());
    EXPECT_FALSE(ink(bmp, makecol(0, 0, 0)).empty()) << "the end of a 600-letter text shows";
}

}  // namespace
