// The game's globals, defined once with their starting values (see game.h).
#include "game.h"

int stage = 1;
int speed = 6;
int points = 0;
int breaks = 0;
int glovex = 300;
int glovey = 465;
int xpos[CHICK_SLOTS];
int lifeegg = 0;
int leggx = 100;
int birdx = 550;
int birdy = 200;

// Cleared when a level starts; on a win, play copies xx into suctimes and yy into suctimem, shown
// as yy/60 : yy%60 : xx%60, so yy 75 with xx 130 reads 1 : 15 : 10.
std::atomic<int> xx{0};
std::atomic<int> yy{0};
int suctimes = 0;
int suctimem = 0;

int an = TABLE_ROWS;
record show1[TABLE_ROWS];
FILE *fp = nullptr;
char name1[NAME_FIELD];
int desvalue = 0;
// The quit thread takes this lock before calling _exit, so the process never ends while another
// holder has it.
std::mutex table_lock;

int eggx = 120;
int eggy = 120;
int win = 0;
int birdtouch = 0;
int leggy = 120;
int birdc = 0;
int pan = CENTRE_PAN;
int xp = 300;
int ai = 0, j = 0;
record temp;
record insert1;

BITMAP *buffer;
BITMAP *blank;
BITMAP *chicken23;
BITMAP *omelet;
BITMAP *bird4;
BITMAP *bird5;
BITMAP *tim[10];
BITMAP *pt;
BITMAP *cursor;
BITMAP *hand;
BITMAP *win234;
BITMAP *loose;
ALFONT_FONT *myfont;
DATAFILE *datafile;
