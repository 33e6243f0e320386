// Composes every screen from the staged assets as the game draws it, with the
// hot spots outlined, and writes each as a PNG for a person to look over:
//
//   contact_sheet DATA_DIR OUT_DIR
//
// The places are the screens' own; the game's clock and score routines draw
// the play field's numbers.
#include "game.h"
#include "intro.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set from argv[2] in main before any sheet is made; save joins it with the sheet's name and
// ".png".
std::string out_dir;
// Filled in by main after the colour depth is set to 16, so the cyan is packed for 16-bit bitmaps;
// spot draws every outline in it.
int outline_colour;

// Unpacks each pixel as a 16-bit colour into tightly packed RGB bytes, row by row, and hands them
// to libpng's simplified writer. A write failure prints libpng's message and exits with status 1,
// so an unwritable OUT_DIR stops the run at the first sheet.
void save(BITMAP *bmp, const char *name)
{
    // Three bytes per pixel; the size_t cast keeps w * h * 3 from being computed in int.
    std::vector<unsigned char> rgb(size_t(bmp->w) * bmp->h * 3);
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++) {
            int c = getpixel(bmp, x, y);
            unsigned char *p = &rgb[(size_t(y) * bmp->w + x) * 3];
            // Depth 16 matches set_color_depth(16) in main, which every bitmap here is created
            // under.
            p[0] = getr_depth(16, c), p[1] = getg_depth(16, c), p[2] = getb_depth(16, c);
        }
    png_image png;
    // The simplified API needs the struct zeroed, its opaque pointer above all, before use.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = bmp->w;
    png.height = bmp->h;
    png.format = PNG_FORMAT_RGB;
    std::string path = out_dir + "/" + name + ".png";
    // A row stride of 0 lets libpng take rows as width times three bytes, which is how rgb is laid
    // out.
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        fprintf(stderr, "contact_sheet: %s: %s\n", path.c_str(), png.message);
        exit(1);
    }
}

// A hot spot, inclusive corners.
void spot(BITMAP *b, int x0, int y0, int x1, int y1) { rect(b, x0, y0, x1, y1, outline_colour); }
// spot takes inclusive corners, so the -1 turns the button's size into its far corner.
void button_spot(BITMAP *b, int x, int y) { spot(b, x, y, x + BUTTON_W - 1, y + BUTTON_H - 1); }

// Shows one button in the chosen state: the hover picture plus the cursor at (120, 12) inside it,
// or the normal picture. Its area is outlined either way.
void button(BITMAP *b, int hovered, int normal, int x, int y, bool hover)
{
    draw_sprite(b, DBMP(hover ? hovered : normal), x, y);
    if (hover)
        draw_sprite(b, cursor, x + 120, y + 12);
    button_spot(b, x, y);
}

// The size is set on the shared myfont before each call because it stays on the font for later
// text.
void text(BITMAP *b, int size, int x, int y, int r, int g, int bl, const char *s)
{
    alfont_set_font_size(myfont, size);
    alfont_textprintf_aa_ex(b, myfont, x, y, makecol(r, g, bl), -1, "%s", s);
}

// Draws the menu background first so the outlines and cursor sit on top of it in the shared
// buffer. The cursor at (420, 470) falls inside the last outlined area.
void menu()
{
    draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
    spot(buffer, 46, 407, 264, 423);
    spot(buffer, 109, 447, 264, 470);
    spot(buffer, 68, 499, 264, 517);
    spot(buffer, 142, 523, 264, 566);
    spot(buffer, 0, 0, 267, 42);
    spot(buffer, 287, 430, 566, 561);
    draw_sprite(buffer, cursor, 420, 470);
    save(buffer, "menu");
}

void instructions()
{
    draw_sprite(buffer, DBMP(OBJ_INSTRUCTIONS), 0, 0);
    // Back is drawn hovered and Play normal, so one sheet shows both states.
    button(buffer, OBJ_BACK_HOVER, OBJ_BACK, 600, 480, true);
    button(buffer, OBJ_PLAY_HOVER, OBJ_PLAY, 600, 525, false);
    save(buffer, "instructions");
}

void credits()
{
    draw_sprite(buffer, DBMP(OBJ_CREDITS), 0, 0);
    button(buffer, OBJ_BACK_HOVER, OBJ_BACK, 588, 517, false);
    spot(buffer, 11, 15, 216, 25);
    spot(buffer, 17, 548, 351, 567);
    save(buffer, "credits");
}

void name_entry()
{
    draw_sprite(buffer, DBMP(OBJ_NAME_ENTRY), 0, 0);
    alfont_set_font_size(myfont, 30);
    int yellow = makecol(255, 255, 0);
    // A sample clock of 0, 1, 35 in the game's own odd spacing.
    alfont_textprintf_aa_ex(buffer, myfont, 350, 235, yellow, -1, "%d: %d :%d ", 0, 1, 35);
    alfont_textprintf_aa_ex(buffer, myfont, 484, 171, yellow, -1, "%d", 3);
    alfont_set_font_size(myfont, 25);
    alfont_textprintf_aa_ex(buffer, myfont, 274, 343, yellow, -1, "%s", "FARMER JOE 1234567");
    draw_sprite(buffer, cursor, 300, 231);
    spot(buffer, 563, 575, 788, 593);
    save(buffer, "name-entry");
}

// Draws `rows` rows 20 px apart from y = 150. Names cycle through ten samples (r % 10). Each row's
// time t, in seconds, is split into seconds, minutes and hours, drawn at x 680, 630 and 600.
void best_rows(BITMAP *b, int rows)
{
    static const char *const names[] = {"HENRIETTA", "FARMERJOE", "CLUCK", "ANNA", "ROOSTER99",
                                        "PIP", "BARNABY", "EGGBERT", "MOLLY", "OLD MACDONALD"};
    alfont_set_font_size(myfont, 20);
    int blue = makecol(0, 0, 255);
    for (int r = 0; r < rows; r++) {
        // Rows past 17 gain an hour so the hours column shows a non-zero value. For r = 18, t = 61
        // + 666 + 3600 = 4327, which shows as 1, :12, : 7. For r = 0, t = 61 shows as 0, : 1, : 1.
        int t = 61 + r * 37 + (r > 17 ? 3600 : 0), y = 150 + 20 * r;
        alfont_textprintf_aa_ex(b, myfont, 245, y, blue, -1, "%s", names[r % 10]);
        // %2d pads a single digit with a space, as in ": 7".
        alfont_textprintf_aa_ex(b, myfont, 680, y, blue, -1, ":%2d", t % 60);
        alfont_textprintf_aa_ex(b, myfont, 630, y, blue, -1, ":%2d", (t / 60) % 60);
        alfont_textprintf_aa_ex(b, myfont, 600, y, blue, -1, "%d", t / 3600);
    }
}

// Makes two sheets of one screen: as opened from the menu, with 20 rows, Back/Play, the hand at y
// 218 and three outlined spots; and as shown after a level, with 7 rows, Back2/Exit and the hand
// at y 290.
void best_times()
{
    draw_sprite(buffer, DBMP(OBJ_BEST_TIMES), 0, 0);
    draw_sprite(buffer, hand, 133, 218);
    button(buffer, OBJ_BACK_HOVER, OBJ_BACK, 290, 564, false);
    button(buffer, OBJ_PLAY_HOVER, OBJ_PLAY, 531, 564, true);
    best_rows(buffer, 20);
    spot(buffer, 104, 218, 126, 239);
    spot(buffer, 104, 253, 133, 275);
    spot(buffer, 104, 289, 138, 310);
    spot(buffer, 11, 5, 204, 24);
    save(buffer, "best-times-from-menu");

    // The background is drawn again so nothing from the first sheet shows through.
    draw_sprite(buffer, DBMP(OBJ_BEST_TIMES), 0, 0);
    draw_sprite(buffer, hand, 133, 290);
    button(buffer, OBJ_BACK2_HOVER, OBJ_BACK2, 200, 540, true);
    button(buffer, OBJ_EXIT_HOVER, OBJ_EXIT, 510, 540, false);
    best_rows(buffer, 7);
    spot(buffer, 11, 5, 204, 24);
    save(buffer, "best-times-after-a-level");
}

// frames and count come from fly.gif. last picks the final level's layout: Best and Exit only,
// instead of Next, Replay, Best and Exit.
void level_complete(BITMAP **frames, int count, bool last)
{
    draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
    draw_sprite(buffer, win234, 103, 144);
    if (last) {
        button(buffer, OBJ_BEST_HOVER, OBJ_BEST, 160, 370, false);
        button(buffer, OBJ_EXIT_HOVER, OBJ_EXIT, 400, 370, true);
    } else {
        button(buffer, OBJ_NEXT_HOVER, OBJ_NEXT, 160, 351, true);
        button(buffer, OBJ_REPLAY_HOVER, OBJ_REPLAY, 400, 351, false);
        button(buffer, OBJ_BEST_HOVER, OBJ_BEST, 160, 390, false);
        button(buffer, OBJ_EXIT_HOVER, OBJ_EXIT, 400, 390, false);
    }
    alfont_set_font_size(myfont, 29);
    alfont_textprintf_aa_ex(buffer, myfont, 425, 240, makecol(255, 255, 0), -1, "%d : %d : %d",
                            0, 1, 15);
    // frames[1] is read, so a frame is drawn only when there are at least two. The last level
    // shows the middle frame, e.g. frame 4 of 8.
    if (count > 1)
        draw_sprite(buffer, frames[last ? count / 2 : 1], 160, 159);
    // Outlines the whole dialog, from (103, 144) to (640, 430).
    spot(buffer, 103, 144, 640, 430);
    save(buffer, last ? "level-complete-last" : "level-complete");
}

void level_failed()
{
    draw_sprite(buffer, DBMP(OBJ_MENU), 0, 0);
    draw_sprite(buffer, loose, 103, 144);
    button(buffer, OBJ_REPLAY_HOVER, OBJ_REPLAY, 210, 351, true);
    button(buffer, OBJ_EXIT_HOVER, OBJ_EXIT, 400, 380, false);
    spot(buffer, 103, 144, 640, 430);
    save(buffer, "level-failed");
}

// Lays out count + 1 cells, five to a row, on a grey ground. Each cell is the first frame's size
// plus 8 px, with the frame inset by 4 px.
void animation(BITMAP **frames, int count)
{
    // Every frame in a row, the loop's seam (last, then first of the loop) at the end.
    int w = frames[0]->w, h = frames[0]->h, per_row = 5;
    // Ceiling division of count + 1 cells by five; with 8 frames, (9 + 4) / 5 = 2 rows.
    int rows = (count + 1 + per_row - 1) / per_row;
    BITMAP *sheet = create_bitmap(per_row * (w + 8), rows * (h + 8));
    clear_to_color(sheet, makecol(90, 90, 90));
    for (int k = 0; k <= count; k++) {
        // The extra cell k == count repeats frames[1] right after the last frame. The caller only
        // calls this when count > 1, so frames[1] exists.
        int f = k < count ? k : 1;
        draw_sprite(sheet, frames[f], (k % per_row) * (w + 8) + 4, (k / per_row) * (h + 8) + 4);
    }
    save(sheet, "fly-frames");
    destroy_bitmap(sheet);
}

// The play field part-way through a level, drawn in the order of a pass.
void play_field(int level)
{
    // print_time and printpoint take no bitmap, so the field is composed on screen, an 800x600
    // memory bitmap made in main, where their numbers join it.
    BITMAP *field = screen;
    stretch_sprite(field, DBMP(OBJ_FIELD), 0, 0, 800, 600);
    if (level > 1)
        text(field, 44, 180, 565, 255, 255, 0, "Press  E  for Life ");
    // One badge per level: OBJ_BADGE1 plus level minus 1, so level runs from 1 to 3.
    draw_sprite(field, DBMP(OBJ_BADGE1 + level - 1), 680, 505);
    xx = 125;
    yy = 2;
    print_time(771, 270);
    // Level 3 shows a negative score.
    points = level == 3 ? -4 : 17;
    printpoint();
    breaks = level == 3 ? 10 : 3;
    // Each break adds 15.5 px to the bar: 3 breaks reach y 81 and 10 breaks reach y 190.
    rectfill(field, 753, 35, 788, 35 + int(15.5 * breaks), makecol(250, 200, 220));
    if (level == 2)  // a break taken back by a life egg
        rectfill(field, 753, 35 + int(15.5 * 2), 788, 50 + int(15.5 * 2), makecol(120, 250, 120));
    draw_sprite(field, omelet, 90, 522);
    draw_sprite(field, omelet, 420, 527);
    draw_sprite(field, DBMP(level == 3 ? OBJ_TOUCHED_EGG : OBJ_EGG), 215, 230);
    if (level > 1)
        draw_sprite(field, DBMP(OBJ_LIFE_EGG), 460, 300);
    for (int x : {60, 380}) {
        stretch_sprite(field, blank, x - 5, 425, 800, 50);
        stretch_sprite(field, chicken23, x, 425, 50, 40);
    }
    rectfill(field, 280, 400, 360, 515, makecol(0, 0, 0));
    draw_sprite(field, DBMP(OBJ_BASKET), 300, 465);
    draw_sprite(field, DBMP(OBJ_EGG), 318, 432);  // an egg dropping in
    if (level == 3)
        stretch_sprite(field, bird4, 250, 200, 50, 44);
    // The basket's hot spot: x 281 to 344, y 428 to 469.
    spot(field, 300 - 19, 428, 300 + 44, 469);
    save(field, level == 2 ? "play-level-2" : level == 3 ? "play-level-3" : "play-level-1");
}

// Makes one sheet per intro scene. Each scene gets three groups of flies, and the order of the
// three fly pictures rotates between groups.
void intro()
{
    BITMAP *scenes[] = {i1, i2, i3, i4};
    const char *names[] = {"intro", "intro-lightning", "intro-fade-1", "intro-fade-2"};
    BITMAP *frames[3][3] = {{fly2, fly1, fly3}, {fly1, fly3, fly2}, {fly3, fly2, fly1}};
    for (int s = 0; s < 4; s++) {
        draw_sprite(buf, scenes[s], 0, 0);
        pos1 = 120 + 220 * s;
        for (int k = 0; k < 3; k++) {
            // The % 800 wraps groups back onto the screen: for s = 3 and k = 2, 120 + 600 + 340 =
            // 1060 becomes 260.
            pos1 = (120 + 200 * s + 170 * k) % 800;
            draw_sprite(buf, frames[k][0], pos1, pos2);
            draw_sprite(buf, frames[k][1], pos1 + 45, pos2 + 20);
            draw_sprite(buf, frames[k][2], pos1, pos2 + 40);
        }
        spot(buf, 0, 100, 799, 190);
        save(buf, names[s]);
    }
}

// Every picture at its size on a checkered ground, so holes show.
void sprites()
{
    // The ground alternates two greys in 8 px squares by the parity of x/8 + y/8.
    BITMAP *sheet = create_bitmap(800, 600);
    for (int y = 0; y < 600; y += 8)
        for (int x = 0; x < 800; x += 8)
            rectfill(sheet, x, y, x + 7, y + 7,
                     ((x + y) / 8) % 2 ? makecol(150, 150, 160) : makecol(110, 110, 120));
    int x = 10, y = 10, row = 0;
    // Flow layout with 10 px gaps. A picture that would pass x = 790 starts a new row, placed
    // below the tallest picture of the row just ended.
    auto put = [&](BITMAP *b) {
        if (x + b->w > 790)
            x = 10, y += row + 10, row = 0;
        draw_sprite(sheet, b, x, y);
        x += b->w + 10;
        row = std::max(row, b->h);
    };
    for (int i : {OBJ_EGG, OBJ_LIFE_EGG, OBJ_TOUCHED_EGG, OBJ_BASKET})
        put(DBMP(i));
    for (BITMAP *b : {chicken23, omelet, bird4, bird5, pt, cursor, hand, fly1, fly2, fly3})
        put(b);
    // The ten entries of tim, one after another.
    for (int d = 0; d < 10; d++)
        put(tim[d]);
    put(DBMP(OBJ_CLOCK_PANEL));
    for (int i = OBJ_BADGE1; i < OBJ_BADGE1 + 3; i++)
        put(DBMP(i));
    for (int i : {OBJ_BACK2, OBJ_BACK2_HOVER, OBJ_EXIT, OBJ_EXIT_HOVER, OBJ_BEST, OBJ_BEST_HOVER,
                  OBJ_BACK, OBJ_BACK_HOVER, OBJ_PLAY, OBJ_PLAY_HOVER, OBJ_NEXT, OBJ_NEXT_HOVER,
                  OBJ_REPLAY, OBJ_REPLAY_HOVER})
        put(DBMP(i));
    save(sheet, "sprites");
    destroy_bitmap(sheet);
}

}  // namespace

int main(int argc, char **argv)
{
    // A wrong argument count exits with 2; every other failure exits with 1.
    if (argc != 3) {
        fprintf(stderr, "usage: contact_sheet DATA_DIR OUT_DIR\n");
        return 2;
    }
    out_dir = argv[2];
    // SYSTEM_NONE needs no display, so bitmaps and colours work without a window.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    algif_init();
    alfont_init();
    // Must come before the bitmaps and makecol calls below, so they are 16-bit as save expects.
    set_color_depth(16);
    screen = create_bitmap(800, 600);
    buf = create_bitmap(800, 600);
    outline_colour = makecol(0, 255, 255);
    // The asset paths below are relative, so they resolve inside DATA_DIR.
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "contact_sheet: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    loader();
    datafile = load_datafile("images/test.dat");
    i1 = load_gif("images/i.gif", nullptr);
    i2 = load_gif("images/i1.gif", nullptr);
    i3 = load_gif("images/i2.gif", nullptr);
    i4 = load_gif("images/i3.gif", nullptr);
    fly1 = load_gif("images/fly1.gif", nullptr);
    fly2 = load_gif("images/fly2.gif", nullptr);
    fly3 = load_gif("images/fly3.gif", nullptr);
    // The animation loaded below is not checked here; its users test count instead.
    if (!datafile || !i1 || !i2 || !i3 || !i4 || !fly1 || !fly2 || !fly3) {
        fprintf(stderr, "contact_sheet: the staged assets are incomplete\n");
        return 1;
    }
    BITMAP **frames = nullptr;
    int *delays = nullptr;
    // count is the number of frames; level_complete and animation read frames[1] only when count >
    // 1.
    int count = algif_load_animation("images/fly.gif", &frames, &delays);

    menu();
    instructions();
    credits();
    name_entry();
    best_times();
    level_complete(frames, count, false);
    level_complete(frames, count, true);
    level_failed();
    if (count > 1)
        animation(frames, count);
    for (int level = 1; level <= 3; level++)
        play_field(level);
    intro();
    sprites();
    return 0;
}
