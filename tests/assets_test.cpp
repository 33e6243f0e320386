// The staged pictures, font and datafile, loaded with the game's own kits and
// Allegro, against what the screens need of them: kinds and sizes, black where
// sprites are wiped, opaque where nothing else erases, labels inside their hot
// spots and text grounds that the game's text colours read well on.
#include <gtest/gtest.h>
#include "world.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

const std::string DIR = OVALON_DATA_DIR;

struct area {
    int x0, y0, x1, y1;  // inclusive
};

BITMAP *gif(const char *name)
{
    static std::map<std::string, BITMAP *> cache;
    BITMAP *&b = cache[name];
    if (!b)
        b = load_gif((DIR + "/images/" + name).c_str(), nullptr);
    return b;
}

DATAFILE *game_datafile()
{
    static DATAFILE *d = load_datafile((DIR + "/images/test.dat").c_str());
    return d;
}

BITMAP *object(int i)
{
    DATAFILE *d = game_datafile();
    return d ? (BITMAP *)d[i].dat : nullptr;
}

bool masked(BITMAP *b, int x, int y) { return getpixel(b, x, y) == bitmap_mask_color(b); }

double luma(int c)
{
    return 0.299 * getr_depth(16, c) + 0.587 * getg_depth(16, c) + 0.114 * getb_depth(16, c);
}

double distance(int a, int b)
{
    double dr = getr_depth(16, a) - getr_depth(16, b), dg = getg_depth(16, a) - getg_depth(16, b),
           db = getb_depth(16, a) - getb_depth(16, b);
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// Pixels of the picture in r (window places, the picture drawn at (px,py))
// that stand out from the picture's most common colour there: the ink of a
// label against its ground.
int ink_pixels(BITMAP *b, area r, int px = 0, int py = 0)
{
    std::map<int, int> count;
    for (int y = r.y0; y <= r.y1; y++)
        for (int x = r.x0; x <= r.x1; x++)
            count[getpixel(b, x - px, y - py)]++;
    int ground = std::max_element(count.begin(), count.end(), [](auto &a, auto &c) {
                     return a.second < c.second;
                 })->first;
    int n = 0;
    for (auto &c : count)
        if (distance(c.first, ground) > 120)
            n += c.second;
    return n;
}

double max_luma(BITMAP *b, area r, int px = 0, int py = 0)
{
    double m = 0;
    for (int y = r.y0; y <= r.y1; y++)
        for (int x = r.x0; x <= r.x1; x++)
            m = std::max(m, luma(getpixel(b, x - px, y - py)));
    return m;
}

double min_luma(BITMAP *b, area r)
{
    double m = 255;
    for (int y = r.y0; y <= r.y1; y++)
        for (int x = r.x0; x <= r.x1; x++)
            m = std::min(m, luma(getpixel(b, x, y)));
    return m;
}

bool fully_opaque(BITMAP *b)
{
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            if (masked(b, x, y))
                return false;
    return true;
}

double mean_luma(BITMAP *b)
{
    double sum = 0;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            sum += luma(getpixel(b, x, y));
    return sum / (b->w * b->h);
}

class Assets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_init(); }
    void SetUp() override
    {
        ASSERT_NE(game_datafile(), nullptr) << "images/test.dat missing: build the assets target";
    }
};

}  // namespace

TEST_F(Assets, DatafileHoldsThirtyThreeObjectsOfTheirKindsInIndexOrder)
{
    DATAFILE *d = game_datafile();
    int n = 0;
    while (d[n].type != DAT_END)
        n++;
    ASSERT_EQ(n, DATAFILE_OBJECTS);
    for (int i = 0; i < DATAFILE_OBJECTS; i++) {
        if (i == OBJ_SEAL)
            continue;
        if (i == OBJ_CATCH_SOUND || i == OBJ_BREAK_SOUND || i == OBJ_FAILED_SOUND ||
            i == OBJ_COMPLETE_SOUND) {
            ASSERT_EQ(d[i].type, DAT_SAMPLE) << "object " << i;
            SAMPLE *s = (SAMPLE *)d[i].dat;
            EXPECT_EQ(s->bits, 16) << "object " << i;
            EXPECT_FALSE(s->stereo) << "object " << i;
            EXPECT_GT(s->len, 0u) << "object " << i;
        } else {
            ASSERT_EQ(d[i].type, DAT_BITMAP) << "object " << i;
            EXPECT_EQ(bitmap_color_depth((BITMAP *)d[i].dat), 16) << "object " << i;
        }
    }
}

TEST_F(Assets, PicturesHaveTheSizesTheScreensDrawThemAt)
{
    for (int i : {OBJ_CREDITS, OBJ_NAME_ENTRY, OBJ_BEST_TIMES, OBJ_MENU, OBJ_INSTRUCTIONS,
                  OBJ_FIELD}) {
        EXPECT_EQ(object(i)->w, 800) << "object " << i;
        EXPECT_EQ(object(i)->h, 600) << "object " << i;
        // Drawn masked into a buffer that nothing clears: a hole would show
        // whatever the last screen left there.
        EXPECT_TRUE(fully_opaque(object(i))) << "object " << i;
    }
    for (int i : {OBJ_BACK2_HOVER, OBJ_BACK2, OBJ_EXIT_HOVER, OBJ_EXIT, OBJ_BEST_HOVER, OBJ_BEST,
                  OBJ_BACK_HOVER, OBJ_BACK, OBJ_PLAY_HOVER, OBJ_PLAY, OBJ_NEXT_HOVER, OBJ_NEXT,
                  OBJ_REPLAY_HOVER, OBJ_REPLAY}) {
        EXPECT_EQ(object(i)->w, BUTTON_W) << "button " << i;
        EXPECT_EQ(object(i)->h, BUTTON_H) << "button " << i;
    }
    for (int i : {OBJ_EGG, OBJ_LIFE_EGG, OBJ_TOUCHED_EGG}) {  // the erase tile's size
        EXPECT_LE(object(i)->w, 30) << "egg " << i;
        EXPECT_LE(object(i)->h, 38) << "egg " << i;
        // Each step overlaps the last one's picture, which only an opaque egg covers.
        EXPECT_TRUE(fully_opaque(object(i))) << "egg " << i;
    }
    // The wipe reaches 60 columns right of the corner, which after a step of 7 to
    // the left leaves 54 columns of the basket drawn one pass before.
    EXPECT_LE(object(OBJ_BASKET)->w, 54);
    EXPECT_LE(object(OBJ_BASKET)->h, 51);
    EXPECT_GE(object(OBJ_BASKET)->w, 50);  // a mouth about as wide as the catch
    for (int i = OBJ_BADGE1; i < OBJ_BADGE1 + 3; i++) {  // drawn at (680,505)
        EXPECT_LE(680 + object(i)->w, 800) << "badge " << i;
        EXPECT_LE(505 + object(i)->h, 600) << "badge " << i;
    }
    BITMAP *clock = object(OBJ_CLOCK_PANEL);  // at (653,236), clear of the chicks
    EXPECT_LE(653 + clock->w, 800);
    EXPECT_LE(236 + clock->h, 425);

    struct { const char *file; int w, h; } exact[] = {
        {"duck2.gif", 50, 40}, {"bird1.gif", 50, 44}, {"bird2.gif", 50, 44},
        {"red.gif", 8, 15}, {"i.gif", 800, 600}, {"i1.gif", 800, 600},
        {"i2.gif", 800, 600}, {"i3.gif", 800, 600},
    };
    for (auto &e : exact) {
        BITMAP *b = gif(e.file);
        ASSERT_NE(b, nullptr) << e.file;
        EXPECT_EQ(b->w, e.w) << e.file;
        EXPECT_EQ(b->h, e.h) << e.file;
    }
    for (int dgt = 0; dgt < 10; dgt++) {
        BITMAP *b = gif((std::to_string(dgt) + ".gif").c_str());
        ASSERT_NE(b, nullptr) << dgt;
        EXPECT_EQ(b->w, 16) << dgt;
        EXPECT_EQ(b->h, 20) << dgt;
    }
    // The omelette lands at about y 520..529 and stays in the ground strip.
    ASSERT_NE(gif("omelet.gif"), nullptr);
    EXPECT_LE(529 + gif("omelet.gif")->h, 600);
    EXPECT_LE(gif("omelet.gif")->w, 50);
    // Panels at (103,144) within the pointer zone x 103..640, y 144..430.
    for (const char *p : {"win.gif", "loose.gif"}) {
        ASSERT_NE(gif(p), nullptr) << p;
        EXPECT_LE(gif(p)->w, 538) << p;
        EXPECT_LE(gif(p)->h, 287) << p;
    }
    // The flock: three birds at +0, +20 and +40 from y 100, down to about 190.
    for (const char *f : {"fly1.gif", "fly2.gif", "fly3.gif"}) {
        ASSERT_NE(gif(f), nullptr) << f;
        EXPECT_LE(100 + 40 + gif(f)->h, 195) << f;
        EXPECT_EQ(gif(f)->w, gif("fly1.gif")->w) << f;
    }
}

TEST_F(Assets, PlayFieldIsPureBlackWhereverSpritesAreWiped)
{
    BITMAP *field = object(OBJ_FIELD);
    const int black = makecol(0, 0, 0);
    const area wiped[] = {
        {0, 82, 599, 520},   // the egg's column and trail
        {0, 400, 612, 515},  // the basket's wipe
        {0, 465, 619, 520},  // blackened when an egg breaks
        {0, 425, 799, 474},  // the chicks' band, right across
        {45, 200, 605, 244}, // the bird's band
        {0, 82, 509, 488},   // the life egg
    };
    for (const area &r : wiped)
        for (int y = r.y0; y <= r.y1; y++)
            for (int x = r.x0; x <= r.x1; x++)
                ASSERT_EQ(getpixel(field, x, y), black) << "field pixel " << x << "," << y;

    // The life-egg hint, yellow at (180,565), 44 px, needs a calm dark strip.
    EXPECT_LT(max_luma(field, {180, 565, 610, 599}), 90);
    // The break meter's empty frame is dark, so the pink fill shows.
    EXPECT_LT(max_luma(field, {753, 35, 788, 190}), 110);
    // Something decorates the perch above the eggs and the right-hand panel.
    EXPECT_GT(ink_pixels(field, {0, 0, 619, 81}), 500);
    EXPECT_GT(ink_pixels(field, {620, 0, 799, 424}), 500);
}

TEST_F(Assets, ClockPanelIsOpaqueUnderTheDigitsAndTheDigitsStandOut)
{
    BITMAP *clock = object(OBJ_CLOCK_PANEL);
    // Window x 706..786, y 270..289 relative to the panel's place (653,236).
    for (int y = 270; y <= 289; y++)
        for (int x = 706; x <= 786; x++)
            ASSERT_FALSE(masked(clock, x - 653, y - 236)) << "clock pixel " << x << "," << y;
    int face = getpixel(clock, 760 - 653, 280 - 236);
    for (int dgt = 0; dgt < 10; dgt++) {
        BITMAP *b = gif((std::to_string(dgt) + ".gif").c_str());
        ASSERT_NE(b, nullptr);
        int ink = 0, strong = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++)
                if (!masked(b, x, y)) {
                    ink++;
                    strong += distance(getpixel(b, x, y), face) > 150;
                }
        EXPECT_GT(ink, 20) << "digit " << dgt;
        EXPECT_GT(strong, ink / 3) << "digit " << dgt;
    }
}

TEST_F(Assets, ButtonsLightUpPlainlyWhenHovered)
{
    const std::pair<int, int> pairs[] = {
        {OBJ_BACK2_HOVER, OBJ_BACK2}, {OBJ_EXIT_HOVER, OBJ_EXIT}, {OBJ_BEST_HOVER, OBJ_BEST},
        {OBJ_BACK_HOVER, OBJ_BACK}, {OBJ_PLAY_HOVER, OBJ_PLAY}, {OBJ_NEXT_HOVER, OBJ_NEXT},
        {OBJ_REPLAY_HOVER, OBJ_REPLAY},
    };
    for (auto &p : pairs) {
        BITMAP *lit = object(p.first), *plain = object(p.second);
        EXPECT_GT(mean_luma(lit), mean_luma(plain) + 40) << "button " << p.first;
        // The label reads on both.
        for (BITMAP *b : {lit, plain})
            EXPECT_GT(ink_pixels(b, {20, 5, 162, 25}), 60) << "button " << p.first;
    }
}

TEST_F(Assets, EveryLabelSitsInsideItsHotSpot)
{
    struct { int object; area spot; } labels[] = {
        // the menu's items, which are part of its picture
        {OBJ_MENU, {46, 407, 264, 423}}, {OBJ_MENU, {109, 447, 264, 470}},
        {OBJ_MENU, {68, 499, 264, 517}}, {OBJ_MENU, {142, 523, 264, 566}},
        {OBJ_MENU, {0, 0, 267, 42}}, {OBJ_MENU, {287, 430, 566, 561}},
        // the credits' links
        {OBJ_CREDITS, {11, 15, 216, 25}}, {OBJ_CREDITS, {17, 548, 351, 567}},
        // the name entry's link
        {OBJ_NAME_ENTRY, {563, 575, 788, 593}},
        // the best-times link and level tabs
        {OBJ_BEST_TIMES, {11, 5, 204, 24}}, {OBJ_BEST_TIMES, {104, 218, 126, 239}},
        {OBJ_BEST_TIMES, {104, 253, 133, 275}}, {OBJ_BEST_TIMES, {104, 289, 138, 310}},
    };
    for (auto &l : labels)
        EXPECT_GT(ink_pixels(object(l.object), l.spot), 25)
            << "object " << l.object << " at " << l.spot.x0 << "," << l.spot.y0;
}

TEST_F(Assets, ScreensKeepTheirButtonPlacesPlainAndTheirTextGroundsReadable)
{
    // Buttons drawn over a picture: their places stay plain ground.
    struct { int object; int x, y; } places[] = {
        {OBJ_INSTRUCTIONS, 600, 480}, {OBJ_INSTRUCTIONS, 600, 525}, {OBJ_CREDITS, 588, 517},
        {OBJ_BEST_TIMES, 290, 564}, {OBJ_BEST_TIMES, 531, 564},
        {OBJ_BEST_TIMES, 200, 540}, {OBJ_BEST_TIMES, 510, 540},
    };
    for (auto &p : places)
        EXPECT_LT(ink_pixels(object(p.object), {p.x, p.y, p.x + 182, p.y + 29}), 150)
            << "object " << p.object << " at " << p.x << "," << p.y;

    // Best times: blue 20 px rows from y 150 to 549, on a light ground.
    EXPECT_GT(min_luma(object(OBJ_BEST_TIMES), {245, 150, 720, 549}), 170);

    // Name entry: yellow place, time and name on a dark ground.
    BITMAP *entry = object(OBJ_NAME_ENTRY);
    EXPECT_LT(max_luma(entry, {484, 171, 530, 200}), 100);
    EXPECT_LT(max_luma(entry, {350, 235, 520, 264}), 100);
    EXPECT_LT(max_luma(entry, {274, 343, 675, 367}), 100);
    // and labels for them
    EXPECT_GT(ink_pixels(entry, {300, 170, 480, 205}), 100);
    EXPECT_GT(ink_pixels(entry, {100, 234, 298, 268}), 100);

    // Level complete: the yellow time at (425,240), 29 px, on a dark box.
    EXPECT_LT(max_luma(gif("win.gif"), {425, 240, 520, 268}, 103, 144), 100);
}

TEST_F(Assets, LevelEndPanelsHaveAClearEdge)
{
    for (const char *p : {"win.gif", "loose.gif"}) {
        BITMAP *b = gif(p);
        ASSERT_NE(b, nullptr) << p;
        // Halfway along each side, going inwards, the first opaque pixels
        // are a dark outline.
        auto edge = [&](int x, int y, int dx, int dy) {
            while (masked(b, x, y))
                x += dx, y += dy;
            return luma(getpixel(b, x, y));
        };
        EXPECT_LT(edge(0, b->h / 2, 1, 0), 80) << p;
        EXPECT_LT(edge(b->w - 1, b->h / 2, -1, 0), 80) << p;
        EXPECT_LT(edge(b->w / 2, 0, 0, 1), 80) << p;
        EXPECT_LT(edge(b->w / 2, b->h - 1, 0, -1), 80) << p;
    }
}

TEST_F(Assets, LevelCompleteAnimationLoopsSmoothlyBesideTheTime)
{
    BITMAP **frames = nullptr;
    int *delays = nullptr;
    int n = algif_load_animation((DIR + "/images/fly.gif").c_str(), &frames, &delays);
    ASSERT_GE(n, 8);
    EXPECT_LE(n, 16);
    // At (160,159): left of the time at x 425 and above the buttons at y 351.
    EXPECT_LE(160 + frames[0]->w, 425);
    EXPECT_LE(159 + frames[0]->h, 351);
    auto diff = [&](int a, int b) {
        double sum = 0;
        for (int y = 0; y < frames[a]->h; y++)
            for (int x = 0; x < frames[a]->w; x++)
                sum += distance(getpixel(frames[a], x, y), getpixel(frames[b], x, y));
        return sum;
    };
    double step = 0;
    for (int k = 1; k + 1 < n; k++)
        step = std::max(step, diff(k, k + 1));
    EXPECT_GT(step, 0);                    // it moves
    EXPECT_LE(diff(n - 1, 1), 1.5 * step);  // and the loop's seam is no jump
    algif_destroy_animation(frames, delays, n);
}

TEST_F(Assets, PointerAndMarkerPointWhereTheyStand)
{
    BITMAP *c = gif("cursor.gif");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(masked(c, 0, 0));  // the tip
    BITMAP *h = gif("hand.gif");
    ASSERT_NE(h, nullptr);
    // The hand points left: its leftmost column holds the fingertip, and it
    // reaches no farther than the names at x 245 from its place at x 133.
    bool tip = false;
    for (int y = 0; y < h->h; y++)
        tip |= !masked(h, 0, y) || !masked(h, 1, y);
    EXPECT_TRUE(tip);
    EXPECT_LE(133 + h->w, 240);
    EXPECT_LE(h->h, 34);
}

TEST_F(Assets, OpeningSceneIsOpaqueWithAClearSkyAndALightningFlash)
{
    BITMAP *scene[4] = {gif("i.gif"), gif("i1.gif"), gif("i2.gif"), gif("i3.gif")};
    for (BITMAP *b : scene) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(fully_opaque(b));
    }
    // The lit frame is the brightest, and the flash fades frame by frame.
    double lit = mean_luma(scene[1]), fade1 = mean_luma(scene[2]), fade2 = mean_luma(scene[3]),
           normal = mean_luma(scene[0]);
    EXPECT_GT(lit, fade1);
    EXPECT_GT(fade1, fade2);
    EXPECT_GT(fade2, normal);
    // No sharp edges in the sky band the flock crosses.
    BITMAP *b = scene[0];
    double jump = 0;
    for (int y = 100; y <= 190; y++)
        for (int x = 1; x < 800; x++)
            jump = std::max(jump, distance(getpixel(b, x, y), getpixel(b, x - 1, y)));
    EXPECT_LT(jump, 40);
}

TEST_F(Assets, FontLoadsAndTheHintFitsTheGroundStrip)
{
    ALFONT_FONT *f = alfont_load_font((DIR + "/images/ActionIs.ttf").c_str());
    ASSERT_NE(f, nullptr);
    alfont_set_font_size(f, 44);
    EXPECT_LE(180 + alfont_text_length(f, "Press  E  for Life "), 620);
    alfont_set_font_size(f, 25);  // a long name in the name field
    EXPECT_LE(274 + alfont_text_length(f, "ABCDEFGHIJKLMNOPQRS"), 800);
    alfont_destroy_font(f);
}

TEST_F(Assets, OpeningSceneSoundsAreMonoSixteenBitAndTogetherStayBelowFullScale)
{
    // The scene plays the fanfare at volume 250 and the thunder at 255 at once,
    // so their peaks, wherever they meet, must add up to less than full scale.
    double peak[2];
    int i = 0;
    for (const char *s : {"fanfare.wav", "storm.wav"}) {
        SAMPLE *smp = load_sample((DIR + "/sounds/" + s).c_str());
        ASSERT_NE(smp, nullptr) << s;
        EXPECT_EQ(smp->bits, 16) << s;
        EXPECT_FALSE(smp->stereo) << s;
        EXPECT_GT(smp->len, unsigned(smp->freq)) << s;  // a second or more
        // Allegro keeps 16-bit samples unsigned, centred on 0x8000.
        const unsigned short *v = (const unsigned short *)smp->data;
        int top = 0;
        for (unsigned long k = 0; k < smp->len; k++)
            top = std::max(top, std::abs(int(v[k]) - 0x8000));
        peak[i++] = top / 32768.0;
        EXPECT_GT(top, 3000) << s << " is nearly silent";
        destroy_sample(smp);
    }
    EXPECT_LT(peak[0] * 250 / 255 + peak[1], 0.95)
        << "fanfare peak " << peak[0] << ", thunder peak " << peak[1];
}

TEST_F(Assets, TheClockSeparatorStandsInTheGapBetweenTheDigits)
{
    // The clock draws, with the units of the seconds at x0: the separator at
    // x0 - 25, the minutes' units at x0 - 40, the seconds' tens at x0 - 22 and
    // their leading zero at x0 - 18. Each picture's ink, by columns:
    auto columns = [](BITMAP *b, int &first, int &last) {
        first = b->w, last = -1;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++)
                if (!masked(b, x, y)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
    };
    ASSERT_NE(gif("red.gif"), nullptr);
    int sep0, sep1;
    columns(gif("red.gif"), sep0, sep1);
    ASSERT_LE(sep0, sep1) << "the separator shows nothing";
    for (int d = 0; d < 10; d++) {
        SCOPED_TRACE(d);
        BITMAP *b = gif((std::to_string(d) + ".gif").c_str());
        ASSERT_NE(b, nullptr);
        int ink0, ink1;
        columns(b, ink0, ink1);
        SCOPED_TRACE(testing::Message() << "digit ink " << ink0 << ".." << ink1 << ", separator "
                                        << sep0 << ".." << sep1);
        // At least one clear column on each side of the separator's ink.
        EXPECT_LT(-40 + ink1, -25 + sep0 - 1) << "a minutes digit runs into the separator";
        EXPECT_GT(-22 + ink0, -25 + sep1 + 1) << "the separator covers a seconds digit";
        EXPECT_GT(-18 + ink0, -25 + sep1 + 1) << "the separator covers the leading zero";
    }
}
