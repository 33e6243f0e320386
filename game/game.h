// Kestrum Ovalon: the game's shared state and the functions of every screen.
//
// The game is procedural: screens and levels are free functions that share the
// globals below. Each global is defined once, in globals.cpp, with the initial
// value given here in its comment.
#pragma once

#include <allegro.h>
#include <cstdio>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "../kits/alfont.h"
#include "../kits/algif.h"

// ---------------------------------------------------------------------------
// Numbers that more than one place relies on
// ---------------------------------------------------------------------------

enum {
    WIN_POINTS = 30,        // a score of exactly this completes a level
    LOSE_BREAKS = 10,       // exactly this many broken eggs fail it
    CHICK_SLOTS = 10,       // chicks that can walk at once
    NAME_FIELD = 20,        // bytes of a best-times name: 19 characters and the zero
    NAME_CHARS = NAME_FIELD - 1,  // longest name, in bytes
    TABLE_BYTES = 4096,     // the most of a best-times file read: 20 rows fit many times over
    TABLE_ROWS = 20,        // rows of a best-times table (the value of `an`)
    LAST_LEVEL = 3,
    BUTTON_W = 183,         // every button image and its hot spot
    BUTTON_H = 30,
    IDLE_REST_MS = 10,      // a waiting screen's rest between passes, well inside a frame
    CENTRE_PAN = 128,       // every sound is mono and plays from both speakers alike
};

// Objects of the game datafile "images/test.dat", by index.
enum {
    OBJ_CATCH_SOUND = 0,
    OBJ_CREDITS = 1,
    OBJ_BACK2_HOVER = 2,     // Back of the best-times screen opened after a won level
    OBJ_BACK2 = 3,
    OBJ_EGG = 4,
    OBJ_LIFE_EGG = 5,
    OBJ_TOUCHED_EGG = 6,
    OBJ_NAME_ENTRY = 7,
    OBJ_EXIT_HOVER = 8,
    OBJ_EXIT = 9,
    OBJ_BREAK_SOUND = 10,
    OBJ_BASKET = 11,
    OBJ_BEST_TIMES = 12,
    OBJ_BEST_HOVER = 13,     // the Best times button
    OBJ_BEST = 14,
    OBJ_MENU = 15,
    OBJ_INSTRUCTIONS = 16,
    OBJ_BADGE1 = 17,         // level badges 1, 2, 3 follow one another
    OBJ_BACK_HOVER = 20,     // Back of the instructions, credits and menu's best times
    OBJ_BACK = 21,
    OBJ_PLAY_HOVER = 22,
    OBJ_PLAY = 23,
    OBJ_NEXT_HOVER = 24,
    OBJ_NEXT = 25,
    OBJ_FAILED_SOUND = 26,
    OBJ_FIELD = 27,
    OBJ_REPLAY_HOVER = 28,
    OBJ_REPLAY = 29,
    OBJ_SEAL = 30,           // no picture or sound: the seal over the file's bytes
    OBJ_CLOCK_PANEL = 31,
    OBJ_COMPLETE_SOUND = 32,
    DATAFILE_OBJECTS = 33,
};

// How far the break meter's bar reaches below its top (y 35) for a count of
// breaks: 15.5 pixels a break, truncated.
inline int meter_height(int count) { return (int)(15.5 * count); }

// The bitmap or sample of datafile object i.
#define DBMP(i) ((BITMAP *)datafile[(i)].dat)
#define DSMP(i) ((SAMPLE *)datafile[(i)].dat)

// One row of a best-times table; time 0 marks an empty row.
struct record {
    char name[NAME_FIELD];
    int time;
};

// ---------------------------------------------------------------------------
// Play state shared by several screens
// ---------------------------------------------------------------------------

extern int stage;              // 1: the level being played, 1 to 3
extern int speed;              // 6: fall step of the egg, pixels per pass
extern int points;             // 0: score of the level
extern int breaks;             // 0: eggs broken in the level
extern int glovex;             // 300: x of the basket
extern int glovey;             // 465: y of the basket, never changes
extern int xpos[CHICK_SLOTS];  // all 0: x of each walking chick, 0 for a free slot
extern int lifeegg;            // 0: 1 while a life egg falls
extern int leggx;              // 100: x of the life egg
extern int birdx;              // 550: x of the level-3 bird
extern int birdy;              // 200: y of the bird, never changes

// ---------------------------------------------------------------------------
// Play clock and the result of a won level
// ---------------------------------------------------------------------------

// Advanced on Allegro's timer thread, read and zeroed on the main thread.
extern std::atomic<int> xx;    // 0: seconds since the level started
extern std::atomic<int> yy;    // 0: minutes since the level started
extern int suctimes;           // 0: xx when the level was won
extern int suctimem;           // 0: yy when the level was won

// ---------------------------------------------------------------------------
// Best-times state
// ---------------------------------------------------------------------------

extern int an;                      // 20: rows of a table, never changes
extern record show1[TABLE_ROWS];    // all empty: the table of the level in hand
extern FILE *fp;                    // null: the best-times file being read or written
extern char name1[NAME_FIELD];      // empty: the name typed on the name-entry screen
extern int desvalue;                // 0: row at which the new time ranks, 20 for none
// Held while a table is being written, so that a signal ends the game only
// between writes; never released once the game is ending.
extern std::mutex table_lock;

// ---------------------------------------------------------------------------
// Globals of one screen
// ---------------------------------------------------------------------------

extern int eggx;           // 120: x of the falling egg
extern int eggy;           // 120: y of the falling egg
extern int win;            // 0: 0 falling, 1 caught, 2 a caught touched egg being settled
extern int birdtouch;      // 0: the bird has touched the egg in flight
extern int leggy;          // 120: y of the life egg
extern int birdc;          // 0: wing-beat counter of the bird
extern int pan;            // CENTRE_PAN: pan of the level-end sounds, never changes
extern int xp;             // 300: x of the pointer while a name is typed, never changes
extern int ai, j;          // 0: loop counters of the best-times routines
extern record temp;        // empty: swap space of the ordering pass
extern record insert1;     // empty: the record being inserted

// ---------------------------------------------------------------------------
// Images, font and datafile, loaded once at start-up
// ---------------------------------------------------------------------------

extern BITMAP *buffer;       // 800x600 back buffer of the menu and information screens
extern BITMAP *blank;        // 30x38 all black: the erase tile
extern BITMAP *chicken23;    // images/duck2.gif, walking chick
extern BITMAP *omelet;       // images/omelet.gif, broken egg
extern BITMAP *bird4;        // images/bird1.gif, bird, first wing frame
extern BITMAP *bird5;        // images/bird2.gif, bird, second wing frame
extern BITMAP *tim[10];      // images/0.gif .. 9.gif, clock digits
extern BITMAP *pt;           // images/red.gif, clock separator
extern BITMAP *cursor;       // images/cursor.gif, the pointer
extern BITMAP *hand;         // images/hand.gif, marker of the shown best-times level
extern BITMAP *win234;       // images/win.gif, level-complete panel
extern BITMAP *loose;        // images/loose.gif, level-failed panel
extern ALFONT_FONT *myfont;  // images/ActionIs.ttf
extern DATAFILE *datafile;   // images/test.dat

// ---------------------------------------------------------------------------
// Functions, by file
// ---------------------------------------------------------------------------

// final.cpp: start-up and shutdown
void start_up();  // everything before the opening scene: drivers, window, assets
void loader();
void release();
// Loads the game datafile once its bytes have passed the check; stops start-up otherwise.
void load_game_datafile(const char *path);
// Reports an asset or the window that start-up could not get, and ends with status 2.
[[noreturn]] void startup_failure(const char *what, const char *why);
// A GIF picture that the game cannot do without: start-up stops when it is unreadable.
BITMAP *load_picture(const char *path);

// xkeys.cpp: a held key reads as held until it is let go, also while the X server repeats it
void steady_held_keys();

// play.cpp: one level
void play(int level);

// egg.cpp: the falling egg and the basket
void eggt();
void moveboxer();
void check();

// clock.cpp: play clock and score
void inc_xx();
void inc_yy();
void set_timer();
void print_time(int x, int y);
void printpoint();

// critters.cpp: chicks, bird and life egg
void movechicken();
void movebird();
void life();
void lcheck();

// menu.cpp: main menu, instructions, credits
void firstpage();
void show_instruction();
void show_credits();

// levelend.cpp: level complete and level failed
void win_inf1(int level);
void loose_inf1(int level);

// besttimes.cpp: the tables and their files
void win_inf(int level);
void fileread(int level);
int check_time(int level);
void insertvalue();
void decending();
void filewrite(int level);
const char *table_file(int level);  // the level's file under "txtfiles"
// The level's file, at most TABLE_BYTES of it, as a stream over memory; null
// when it is missing or cannot be read (a read fault is said once on stderr,
// and the table is then not written until a read succeeds again).
FILE *open_table(int level);
// Reads the next row of a best-times file into row (an empty row when the
// line holds no time); sets the stream's end-of-file flag once no row follows.
void read_row(FILE *f, record &row);

// datacheck.cpp: the game datafile's bytes, checked before Allegro reads them
// Why these bytes cannot be the game datafile, or null when they can.
const char *datafile_fault(const unsigned char *bytes, size_t size);
// CRC-32 of the bytes with the 4 at seal_at read as zeros.
uint32_t datafile_seal(const unsigned char *bytes, size_t size, size_t seal_at);

// quit.cpp: a signal or the window's close button ends the game
void note_ignored_signals();   // before allegro_init, which replaces the dispositions
void install_quit_handlers();  // right after allegro_init

// nameentry.cpp
char *getname();
void show(const char *name);

// bestscreens.cpp
void show_highscoredetails12(int level);
void show_highscoredetails(int level);

// random.cpp: the game's one random sequence, never seeded
int game_rand();

// pace.cpp: once the timer is installed, Allegro's rest ends each sleep a
// fixed time after the last one was due, so drawing does not slow the game
void keep_pace();

// window.cpp: drawing that reaches the window in few uploads
void show_buffer();             // masked draw of `buffer` at (0,0) onto the window
void draw_picture(BITMAP *to, BITMAP *pic, int x, int y);  // draw_sprite's pixels, cheaper
// Where the play loop draws: on a real window, a memory copy of it that
// reaches it before each sleep; a memory bitmap as the screen is drawn on
// directly.
BITMAP *playfield();
void begin_field();             // the copy takes what the window shows now
void show_field();              // the window gets what the copy holds
void field_rest(int ms);        // show_field, then sleep

// nav.cpp: moving between screens with a bounded depth of calls
int left_button();              // bit 0 of mouse_b; a release re-arms the link areas
void open_link_once(const char *address);  // opens it once per press
const char *games_site();
const char *company_site();
void leave_to_menu();           // ESC read again: held, wait for release and show the menu
void idle_pass();               // a waiting screen's rest between passes and while a key is held
[[noreturn]] void goto_level(int level);       // a level-end screen starts a level
[[noreturn]] void goto_best_times(int level);  // a best-times tab opens a level's table
[[noreturn]] void goto_menu();  // a fresh main menu in place of the screens below
void run_screens();             // main's menu; returns when the outermost menu returns
// What the moves above throw, for run_screens (and tests) to catch.
enum { TO_MENU, TO_LEVEL, TO_BEST_TIMES };
struct next_screen {
    int kind;
    int level;  // of TO_LEVEL and TO_BEST_TIMES
};
// Keys that were already down when a screen opened: the screen reads none of
// them until it has been let go (a held ENTER that ended the name entry, the
// auto-repeat of a game key held through the winning catch).
struct held_keys {
    bool down[KEY_MAX];
};
void note_held_keys(held_keys &held);      // at the screen's opening
void forget_released_keys(held_keys &held);  // a key let go reads as usual from now on
bool key_fresh(held_keys &held, int scancode);  // down, and pressed since the opening
// Hot spots are inclusive pixel ranges; a button's is BUTTON_W x BUTTON_H from its corner.
bool inside(int x, int y, int x0, int x1, int y0, int y1);
bool on_button(int x, int y, int bx, int by);
// Draws a button into `buffer`, hovered when (x, y) lies on it; true when hovered.
bool draw_button(int hovered, int normal, int bx, int by, int x, int y);
