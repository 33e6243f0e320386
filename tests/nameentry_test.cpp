// The name-entry screen: keys through Allegro's key buffer and ESC through
// its key array, on a memory screen with stand-in pictures.
#include <gtest/gtest.h>

#include <vector>

#include "drive.h"

namespace {

struct keypress {
    int scancode, ascii;
};

const keypress A{KEY_A, 'a'}, B{KEY_B, 'b'}, C{KEY_C, 'c'}, SPACE{KEY_SPACE, ' '},
    BACKSPACE{KEY_BACKSPACE, 8}, ENTER{KEY_ENTER, 13};

void press(keypress k) { simulate_keypress((k.scancode << 8) | k.ascii); }

bool entry_shown() { return pixel(790, 10) == colour_of_object(OBJ_NAME_ENTRY); }

// Waits until the game has taken every key given so far and redrawn: an
// ignored key goes last, and the screen reads it only once it has dealt
// with the key before.
void settle()
{
    press({KEY_F1, 0});
    ASSERT_TRUE(eventually([] { return !keypressed(); }));
}

// The part of the window where the name is drawn.
std::vector<int> name_area()
{
    std::vector<int> px;
    for (int y = 340; y < 375; y++)
        for (int x = 270; x < 700; x++)
            px.push_back(pixel(x, y));
    return px;
}

// Opens the screen on a game thread and waits for its waiting phase.
void open(game_thread &game)
{
    clear_to_color(screen, makecol(0, 0, 0));
    game.start([] { EXPECT_EQ(getname(), name1); });
    ASSERT_TRUE(eventually(entry_shown));
}

void finish(game_thread &game)
{
    press(ENTER);
    ASSERT_TRUE(game.ended());
    EXPECT_EQ(game.kind, -1);
}

class NameEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        clear_to_color(screen, makecol(0, 0, 0));
        clear_to_color(buffer, makecol(0, 0, 0));
        point(700, 100);
    }
    void TearDown() override { world_release_input(); }
};

struct typing_case {
    const char *what;
    const char *before;  // name1 left by an earlier entry of the run
    std::vector<keypress> keys;
    const char *name;
};

TEST_F(NameEntry, KeysMakeTheName)
{
    std::vector<keypress> many;
    for (int i = 0; i < 25; i++)
        many.push_back({KEY_A + i, 'a' + i});
    const typing_case cases[] = {
        {"the first space is dropped", "", {A, B, SPACE, C}, "ABC"},
        {"later spaces are kept", "", {SPACE, A, SPACE, B}, "A B"},
        {"shifted letters and digits; other characters ignored", "",
         {{KEY_A, 'A'}, B, {KEY_7, '7'}, {KEY_1, '!'}, {KEY_MINUS, '-'}, {KEY_F1, 0},
          {KEY_TAB, 9}, {KEY_ESC + 1, 233}, {KEY_Z, 'Z'}},
         "AB7Z"},
        {"backspace on an empty name does nothing", "", {BACKSPACE, A}, "A"},
        {"backspace takes the last character", "", {A, B, BACKSPACE}, "A"},
        {"the keypad's enter does not end it", "", {A, {KEY_ENTER_PAD, 13}, B}, "AB"},
        {"at most 19 characters", "", many, "ABCDEFGHIJKLMNOPQRS"},
        {"ENTER at once keeps the run's last name", "OLD", {}, "OLD"},
        {"ignored keys alone keep it too", "OLD", {SPACE, BACKSPACE, {KEY_STOP, '.'}}, "OLD"},
        {"a new name replaces a longer old one", "LONGNAME", {C}, "C"},
    };
    for (const typing_case &c : cases) {
        SCOPED_TRACE(c.what);
        strcpy(name1, c.before);
        game_thread game;
        open(game);
        for (keypress k : c.keys)
            press(k);
        finish(game);
        EXPECT_STREQ(name1, c.name);
    }
}

TEST_F(NameEntry, TheScreenShowsTheNameAsItIsAndIsNotRedrawnForAnIgnoredCharacter)
{
    game_thread game;
    open(game);
    press(A);
    settle();
    std::vector<int> just_a = name_area();
    EXPECT_EQ(pixel(305, 240), colour_of(cursor)) << "the pointer sits at (300, 231) while typing";
    press(B);
    settle();
    EXPECT_NE(name_area(), just_a);
    press(BACKSPACE);
    settle();
    EXPECT_EQ(name_area(), just_a) << "after A, B and backspace the screen shows A alone";

    for (int i = 0; i < 18; i++)
        press({KEY_C, 'c'});
    settle();
    putpixel(screen, 5, 5, makecol(1, 2, 3));
    press({KEY_D, 'd'});  // the 20th
    settle();
    EXPECT_EQ(pixel(5, 5), makecol(1, 2, 3)) << "redrawn for an ignored character";
    press(BACKSPACE);
    settle();
    EXPECT_NE(pixel(5, 5), makecol(1, 2, 3)) << "a backspace redraws";
    finish(game);
    EXPECT_STREQ(name1, "ACCCCCCCCCCCCCCCCC");
}

TEST_F(NameEntry, ShowsTheLevelTimeAndThePlace)
{
    suctimem = 61;
    suctimes = 3665;
    desvalue = 6;
    // What the screen should show, drawn here before it runs: 1 h 1 min 5 s, place 7.
    BITMAP *want = create_bitmap(800, 600);
    draw_sprite(want, DBMP(OBJ_NAME_ENTRY), 0, 0);
    alfont_set_font_size(myfont, 30);
    alfont_textprintf_aa_ex(want, myfont, 350, 235, makecol(255, 255, 0), -1, "1: 1 :5 ");
    alfont_textprintf_aa_ex(want, myfont, 484, 171, makecol(255, 255, 0), -1, "7");
    game_thread game;
    open(game);
    auto same = [want] {
        for (int y = 160; y < 280; y++)
            for (int x = 330; x < 700; x++)
                if (pixel(x, y) != getpixel(want, x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(eventually(same));
    press(A);
    settle();
    EXPECT_TRUE(same()) << "and goes on showing them while the name is typed";
    finish(game);
    destroy_bitmap(want);
}

TEST_F(NameEntry, AKeyHeldWhenTheScreenOpensTypesNothingUntilLetGo)
{
    // The pointer follows the mouse only while the screen waits for a first key.
    auto waiting = [] { return pixel(705, 105) == colour_of(cursor); };
    strcpy(name1, "OLD");
    key[KEY_A] = 1;
    key[KEY_ENTER] = 1;
    game_thread game;
    open(game);
    for (int i = 0; i < 6; i++)  // the held key repeating
        press(A);
    settle();
    EXPECT_TRUE(waiting()) << "a held key's repeats started the typing";
    press(ENTER);  // the held ENTER repeating does not end the entry
    settle();
    EXPECT_FALSE(game.done);
    press(B);  // a key pressed now types
    settle();
    EXPECT_FALSE(waiting());
    for (int i = 0; i < 4; i++)
        press(A);
    settle();
    key[KEY_A] = 0;
    key[KEY_ENTER] = 0;
    settle();
    press(A);  // pressed again after its release: typed
    press(C);
    finish(game);
    EXPECT_STREQ(name1, "BAC");
}

TEST_F(NameEntry, EscOnEntryReturnsThePreviousName)
{
    strcpy(name1, "EARLIER");
    key[KEY_ESC] = 1;
    game_thread game;
    game.start([] { EXPECT_EQ(getname(), name1); });
    ASSERT_TRUE(game.ended());
    key[KEY_ESC] = 0;
    EXPECT_STREQ(name1, "EARLIER");
}

TEST_F(NameEntry, EscWhileTypingEndsTheProgramWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread player([] {
                eventually(entry_shown);
                press(A);
                eventually([] { return !keypressed(); });
                key[KEY_ESC] = 1;
                press({KEY_ESC, 27});
            });
            player.detach();
            getname();
            _exit(5);
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(NameEntry, TheLinkOpensOnlyWhileWaiting)
{
    fake_browser browser;
    game_thread game;
    open(game);
    ASSERT_TRUE(press_at(600, 585));
    EXPECT_TRUE(browser.calls_reach(1));
    ASSERT_TRUE(a_whole_pass());
    mouse_b = 0;
    ASSERT_TRUE(a_whole_pass());
    press(A);
    settle();
    mouse_b = 1;
    settle();
    mouse_b = 0;
    finish(game);
    EXPECT_FALSE(browser.calls_reach(2, 200)) << browser.opened();
    EXPECT_STREQ(name1, "A");
}

}  // namespace
