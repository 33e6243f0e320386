// The play clock and the score box, on a memory screen.
#include "level_support.h"

#include <chrono>
#include <climits>
#include <string>
#include <thread>

namespace {


// Which digit's picture covers (x, 280), or -1.
int digit_at(int x)
{
    for (int d = 0; d < 10; d++)
        if (pixel(x, 280) == colour_of(tim[d]))
            return d;
    return -1;
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        clear_to_color(screen, makecol(255, 255, 255));
    }
};

TEST_F(Clock, WhereEachDigitLands)
{
    // Two-digit parts: the units at x, then a leading zero at x - 18 (minutes
    // x - 19) or the tens at x - 22 (minutes x - 25).
    struct { int xx, yy; const char *shows; } cases[] = {
        {0, 0, "00:00"},     {7, 0, "00:07"},       {42, 0, "00:42"},
        {60, 0, "00:00"},    {120, 0, "00:00"},     {125, 2, "02:05"},
        {59, 59, "59:59"},   {10, 10, "10:10"},     {3599, 61, "01:59"},
        {INT_MAX, INT_MAX, "07:07"},
    };
    const int panel = colour_of(DBMP(OBJ_CLOCK_PANEL));
    for (auto c : cases) {
        std::string shows = c.shows;
        SCOPED_TRACE(shows);
        clear_to_color(screen, makecol(255, 255, 255));
        xx = c.xx;
        yy = c.yy;
        print_time(771, 270);
        EXPECT_EQ(pixel(653, 236), panel);
        EXPECT_EQ(pixel(653 + 139, 236 + 59), panel);

        int mt = shows[0] - '0', mu = shows[1] - '0', st = shows[3] - '0', su = shows[4] - '0';
        EXPECT_EQ(digit_at(771), su);
        EXPECT_EQ(digit_at(786), su);
        EXPECT_EQ(digit_at(787), -1);
        int tens = st == 0 ? 753 : 749;  // a leading zero sits 4 pixels right of the tens
        EXPECT_EQ(digit_at(tens + 15), st);
        EXPECT_EQ(digit_at(tens + 16), -1);
        EXPECT_EQ(pixel(tens + 16, 280), panel);

        EXPECT_EQ(digit_at(731), mu);
        EXPECT_EQ(digit_at(746), mu) << "the minutes' units cover the separator's first column";
        EXPECT_EQ(pixel(747, 275), colour_of(pt));
        EXPECT_EQ(pixel(753, 284), colour_of(pt)) << "the separator covers the seconds' tens";
        EXPECT_EQ(pixel(753, 286), st == 0 ? colour_of(tim[0]) : colour_of(tim[st]));
        EXPECT_EQ(digit_at(747), -1);
        int mtens = mt == 0 ? 712 : 706;
        EXPECT_EQ(digit_at(mtens), mt);
        EXPECT_EQ(digit_at(mtens + 15), mt);
        EXPECT_EQ(digit_at(mtens + 16), -1);
        EXPECT_EQ(digit_at(mtens - 1), -1);
        // Nothing further left: no hours.
        for (int x = 653; x < mtens; x++)
            ASSERT_EQ(pixel(x, 280), panel) << x;
    }
}

TEST_F(Clock, DigitsAreScaledToSixteenByTwenty)
{
    xx = 8;
    yy = 0;
    print_time(771, 270);
    const int eight = colour_of(tim[8]);
    EXPECT_EQ(pixel(771, 270), eight);
    EXPECT_EQ(pixel(786, 289), eight);
    EXPECT_NE(pixel(771, 290), eight);
    EXPECT_NE(pixel(771, 269), eight);
    EXPECT_EQ(pixel(750, 284), colour_of(pt));
    EXPECT_NE(pixel(750, 285), colour_of(pt));
}

TEST_F(Clock, NegativeCountersDrawOnlyDigitsThereAre)
{
    // The counters never go below 0; if one did, the clock draws no digit it has not got.
    for (int v : {-1, -7, -61, INT_MIN}) {
        xx = v;
        yy = v;
        print_time(771, 270);
    }
}

TEST_F(Clock, CallbacksCountOnAllegrosTimer)
{
    xx = 0;
    yy = 0;
    inc_xx();
    inc_xx();
    inc_yy();
    EXPECT_EQ(xx, 2);
    EXPECT_EQ(yy, 1);

    // Registered again, the seconds start a fresh full period: the first
    // second after a level start is a whole one.
    using clock = std::chrono::steady_clock;
    set_timer();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    xx = 0;
    yy = 0;
    set_timer();
    auto registered = clock::now();
    int seconds;
    while ((seconds = xx) == 0 && clock::now() - registered < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto first = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - registered);
    EXPECT_EQ(seconds, 1);
    // A period carried over would end about 300 ms after registering; a fresh
    // one may come early by as much as Allegro's timer thread woke late.
    EXPECT_GE(first.count(), 650) << "the period begun before ran on";
    EXPECT_EQ(yy, 0) << "the minutes counter has not had its minute";
}

class Score : public Clock {};

TEST_F(Score, ShownWholeOnBlackAndTheSizeLeftAtThirty)
{
    const int yellow = makecol(255, 230, 0), black = makecol(0, 0, 0), white = makecol(255, 255, 255);
    for (int value : {-3, 30, 0, -99, 999, -1234, INT_MIN}) {
        SCOPED_TRACE(value);
        clear_to_color(screen, white);
        alfont_set_font_size(myfont, 44);
        points = value;
        printpoint();
        EXPECT_EQ(alfont_get_font_height(myfont), 30);

        alfont_set_font_size(myfont, 34);
        char text[16];
        snprintf(text, sizeof text, "%d", value);
        int erase = alfont_text_length(myfont, "       ");
        int width = alfont_text_length(myfont, text);
        int shorter = alfont_text_length(myfont, std::string(text, 3).c_str());
        alfont_set_font_size(myfont, 30);

        int right = -1, yellows = 0;
        for (int y = 349; y < 349 + 34; y++)
            for (int x = 725; x < 800; x++) {
                int p = pixel(x, y);
                if (x < 725 + erase || x < 725 + width) {
                    ASSERT_TRUE(p == yellow || p == black) << x << "," << y;
                }
                if (p == yellow) {
                    yellows++;
                    right = x > right ? x : right;
                }
            }
        EXPECT_GT(yellows, 20);
        EXPECT_EQ(pixel(724, 360), white);
        EXPECT_EQ(pixel(760, 348), white);
        if (width < erase && 725 + erase < 800) {
            EXPECT_EQ(pixel(725 + erase - 1, 382), black);
            EXPECT_EQ(pixel(725 + erase - 1, 383), white);
            EXPECT_EQ(pixel(725 + erase, 360), white);
        }
        if (725 + width < 800 && strlen(text) > 3) {
            EXPECT_GT(right, 725 + shorter) << "the text is cut short";
        }
    }
}

}  // namespace
