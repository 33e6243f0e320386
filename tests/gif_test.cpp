// The GIF kit on real files written with giflib's encoder, loaded into
// Allegro memory bitmaps.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "world.h"

namespace {

// Channels run from 0 to 255, as GIF colour tables store them.
struct rgb {
    int r, g, b;
};

// Indices 0 to 3 are red, green, blue and white, matching the letters R, G, B and W in
// expect_picture.
const std::vector<rgb> BASIC = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// One image of a GIF: its place on the canvas, its pixels, and its graphics control values.
struct frame {
    int left, top, w, h;
    std::vector<int> px;      // w*h palette indices, row by row
    std::vector<rgb> local = {};  // empty: the global colours
    bool interlace = false;
    // The defaults give no disposal, no delay and no transparent index.
    int disposal = DISPOSAL_UNSPECIFIED, delay = 0, transparent = NO_TRANSPARENT_COLOR;
};

// giflib takes only power-of-two table sizes, so the size is rounded up from 2 and padded with
// black: 4 colours give 4 entries, and the 11-colour ramp gives 16.
ColorMapObject *colour_map(const std::vector<rgb> &colours)
{
    int n = 2;
    while (n < static_cast<int>(colours.size()))
        n *= 2;
    std::vector<GifColorType> c(n, GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); i++)
        c[i] = GifColorType{static_cast<GifByteType>(colours[i].r),
                            static_cast<GifByteType>(colours[i].g),
                            static_cast<GifByteType>(colours[i].b)};
    return GifMakeMapObject(n, c.data());
}

std::string dir()
{
    // Created once per process; every file written by these tests goes into this folder.
    static std::string d = world_tmpdir();
    return d;
}

// Writes a GIF89a file of the given frames and returns its path.
std::string write_gif(const std::string &name, int sw, int sh, const std::vector<rgb> &global,
                      const std::vector<frame> &frames)
{
    std::string path = dir() + "/" + name;
    int err;
    // Passing false lets an existing file be overwritten.
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &err);
    EXPECT_NE(gif, nullptr);
    // Forces GIF89a, which the graphics control extensions need.
    EGifSetGifVersion(gif, true);
    ColorMapObject *gmap = colour_map(global);
    // Colour resolution 8 and background index 0; the map is freed right after the call.
    EXPECT_EQ(EGifPutScreenDesc(gif, sw, sh, 8, 0, gmap), GIF_OK);
    GifFreeMapObject(gmap);
    for (const frame &f : frames) {
        // The fields are disposal, user-input flag, delay in hundredths of a second, and
        // transparent index.
        GraphicsControlBlock gcb = {f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A control block goes before every image, so each frame carries its own delay, disposal
        // and transparency.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        ColorMapObject *lmap = f.local.empty() ? nullptr : colour_map(f.local);
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.w, f.h, f.interlace, lmap), GIF_OK);
        if (lmap)
            GifFreeMapObject(lmap);
        // The encoder takes rows in stream order: interlaced files in passes.
        std::vector<int> order;
        if (f.interlace) {
            // The four passes start at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2; for 11 rows
            // the order is 0 8, 4, 2 6 10, 1 3 5 7 9, so each row appears exactly once.
            for (int pass = 0; pass < 4; pass++)
                for (int r = (int[]){0, 4, 2, 1}[pass]; r < f.h; r += (int[]){8, 8, 4, 2}[pass])
                    order.push_back(r);
        } else {
            for (int r = 0; r < f.h; r++)
                order.push_back(r);
        }
        for (int r : order) {
            // px is row-major, so row r is the range [r*w, (r+1)*w).
            std::vector<GifPixelType> row(f.px.begin() + r * f.w, f.px.begin() + (r + 1) * f.w);
            EXPECT_EQ(EGifPutLine(gif, row.data(), f.w), GIF_OK);
        }
    }
    EGifCloseFile(gif, &err);
    return path;
}

std::vector<char> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::string write_bytes(const std::string &name, const std::vector<char> &bytes)
{
    std::string path = dir() + "/" + name;
    // An empty vector writes an empty file, which the broken-file cases rely on.
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path;
}

int col(const rgb &c)
{
    return makecol(c.r, c.g, c.b);
}

// A 4x4 picture drawn as a string: R G B W Y C are colours, '.' the mask.
void expect_picture(BITMAP *bmp, const char *rows, const char *what)
{
    // rows holds 16 letters, with row y starting at y*4; '.' and any letter not listed expect the
    // bitmap's mask colour.
    ASSERT_NE(bmp, nullptr) << what;
    ASSERT_EQ(bmp->w, 4);
    ASSERT_EQ(bmp->h, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            int want;
            switch (rows[y * 4 + x]) {
            case 'R': want = makecol(255, 0, 0); break;
            case 'G': want = makecol(0, 255, 0); break;
            case 'B': want = makecol(0, 0, 255); break;
            case 'W': want = makecol(255, 255, 255); break;
            case 'Y': want = makecol(255, 255, 0); break;
            case 'C': want = makecol(0, 255, 255); break;
            default: want = bitmap_mask_color(bmp);
            }
            EXPECT_EQ(getpixel(bmp, x, y), want) << what << " pixel " << x << "," << y;
        }
}

class Gif : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both tests and loader work at 16 bits, so makecol here yields the same pixel values that
        // the loaded bitmaps hold.
        world_init();
        set_color_depth(16);
    }
};

TEST_F(Gif, TransparentIndexBecomesMaskAndThePaletteIsFilled)
{
    // Read row by row, indices 0,1,2,3 / 3,3,0,0 / 1,1,2,2 / 3,0,1,2 become R G B . / . . R R / G
    // G B B / . R G B once index 3 is transparent.
    frame f{0, 0, 4, 4, {0, 1, 2, 3, 3, 3, 0, 0, 1, 1, 2, 2, 3, 0, 1, 2}};
    f.transparent = 3;
    std::string path = write_gif("transparent.gif", 4, 4, BASIC, {f});
    PALETTE pal;
    BITMAP *bmp = load_gif(path.c_str(), pal);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bitmap_color_depth(bmp), 16);
    expect_picture(bmp, "RGB...RRGGBB.RGB", "transparent index 3");
    // At 16 bits the mask is magenta, not a palette index.
    EXPECT_EQ(bitmap_mask_color(bmp), makecol(255, 0, 255));
    // Allegro palette entries run from 0 to 63, so the file's 255 shows as 63: index 2 is blue and
    // index 3 is white.
    EXPECT_EQ(pal[2].b, 63);
    EXPECT_EQ(pal[2].r, 0);
    EXPECT_EQ(pal[3].g, 63);
    destroy_bitmap(bmp);
}

TEST_F(Gif, InterlacedRowsLandWhereTheyBelong)
{
    // Eleven rows reach every pass; row r has colour r.
    std::vector<rgb> ramp;
    // Each row gets a different red value, so a row decoded into the wrong place shows the wrong
    // colour.
    for (int i = 0; i < 11; i++)
        ramp.push_back({i * 20, 255 - i * 20, (i * 70) % 256});
    frame f{0, 0, 3, 11, {}};
    for (int r = 0; r < 11; r++)
        for (int x = 0; x < 3; x++)
            f.px.push_back(r);
    f.interlace = true;
    BITMAP *bmp = load_gif(write_gif("interlaced.gif", 3, 11, ramp, {f}).c_str(), nullptr);
    ASSERT_NE(bmp, nullptr);
    for (int y = 0; y < 11; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(getpixel(bmp, x, y), col(ramp[y])) << "row " << y;
    destroy_bitmap(bmp);
}

TEST_F(Gif, FirstImageWithOffsetAndLocalColoursLeavesTheRestMasked)
{
    // A 2x1 image at (1,2) whose own colours, yellow and cyan, replace BASIC for its two pixels.
    frame f{1, 2, 2, 1, {0, 1}};
    f.local = std::vector<rgb>{{255, 255, 0}, {0, 255, 255}};
    BITMAP *bmp = load_gif(write_gif("offset.gif", 4, 4, BASIC, {f}).c_str(), nullptr);
    // The pieces join into 16 letters: rows 0 and 1 masked, row 2 ".YC.", row 3 masked.
    expect_picture(bmp, "........" ".YC." "....", "offset image");
    destroy_bitmap(bmp);

    // An image reaching past the canvas keeps to the canvas.
    frame over{3, 2, 3, 3, std::vector<int>(9, 2)};
    bmp = load_gif(write_gif("overhang.gif", 4, 4, BASIC, {over}).c_str(), nullptr);
    expect_picture(bmp, "..........." "B..." "B", "image past the canvas");
    destroy_bitmap(bmp);
}

TEST_F(Gif, AllegroLoadsGifThroughTheKit)
{
    frame f{0, 0, 4, 4, std::vector<int>(16, 2)};
    std::string path = write_gif("via_allegro.gif", 4, 4, BASIC, {f});
    // load_bitmap chooses its loader by file extension, so this passes only when the kit is
    // registered for .gif.
    BITMAP *bmp = load_bitmap(path.c_str(), nullptr);
    expect_picture(bmp, "BBBBBBBBBBBBBBBB", "load_bitmap");
    destroy_bitmap(bmp);
}

TEST_F(Gif, DatafileObjectOfGifBytesLoadsAsBitmap)
{
    frame f{0, 0, 4, 4, std::vector<int>(16, 1)};
    std::vector<char> bytes = read_file(write_gif("object.gif", 4, 4, BASIC, {f}));
    std::string path = dir() + "/objects.dat";
    // F_WRITE_NOPACK writes the uncompressed packfile magic; then come the datafile magic, one
    // object of type "GIF " with no properties, and a chunk holding the GIF bytes.
    PACKFILE *pf = pack_fopen(path.c_str(), F_WRITE_NOPACK);
    ASSERT_NE(pf, nullptr);
    pack_mputl(DAT_MAGIC, pf);
    pack_mputl(1, pf);
    pack_mputl(DAT_ID('G', 'I', 'F', ' '), pf);
    // FALSE leaves the chunk uncompressed; closing it writes both of its sizes and returns the
    // outer file.
    PACKFILE *chunk = pack_fopen_chunk(pf, FALSE);
    pack_fwrite(bytes.data(), bytes.size(), chunk);
    pf = pack_fclose_chunk(chunk);
    pack_fclose(pf);

    DATAFILE *dat = load_datafile(path.c_str());
    ASSERT_NE(dat, nullptr);
    EXPECT_EQ(dat[0].type, DAT_ID('G', 'I', 'F', ' '));
    // The object's data is taken as a BITMAP, so the datafile loader must have turned the GIF
    // bytes into a bitmap.
    expect_picture(static_cast<BITMAP *>(dat[0].dat), "GGGGGGGGGGGGGGGG", "datafile object");
    unload_datafile(dat);
}

TEST_F(Gif, AnimationFramesHonourOffsetsTransparencyAndEveryDisposal)
{
    // Four frames: a red canvas that stays, a green 2x2 square cleared to background, a blue dot
    // at (3,3) undone to the previous canvas, and a yellow/cyan strip whose cyan is transparent.
    frame full{0, 0, 4, 4, std::vector<int>(16, 0)};
    full.disposal = DISPOSE_DO_NOT;
    full.delay = 10;
    frame square{1, 1, 2, 2, {1, 1, 1, 1}};
    square.disposal = DISPOSE_BACKGROUND;
    square.delay = 7;
    frame dot{3, 3, 1, 1, {2}};
    dot.disposal = DISPOSE_PREVIOUS;
    dot.delay = 0;
    frame local{0, 0, 2, 1, {0, 1}};
    local.local = std::vector<rgb>{{255, 255, 0}, {0, 255, 255}};
    local.transparent = 1;
    local.delay = 250;
    std::string path = write_gif("anim.gif", 4, 4, BASIC, {full, square, dot, local});

    BITMAP **frames = nullptr;
    int *delays = nullptr;
    int n = algif_load_animation(path.c_str(), &frames, &delays);
    ASSERT_EQ(n, 4);
    expect_picture(frames[0], "RRRRRRRRRRRRRRRR", "frame 0");
    expect_picture(frames[1], "RRRRRGGRRGGRRRRR", "frame 1");
    // The green square was restored to the background, the blue dot then
    // drawn over it.
    expect_picture(frames[2], "RRRRR..RR..RRRRB", "frame 2");
    // The dot was undone; the local-colour image's transparent pixel shows
    // the red beneath it.
    expect_picture(frames[3], "YRRRR..RR..RRRRR", "frame 3");
    // Delays come back in the units they were written in, so 250 stays 250.
    EXPECT_EQ(delays[0], 10);
    EXPECT_EQ(delays[1], 7);
    EXPECT_EQ(delays[2], 0);
    EXPECT_EQ(delays[3], 250);
    algif_destroy_animation(frames, delays, n);

    // The still loader takes the first frame.
    BITMAP *first = load_gif(path.c_str(), nullptr);
    expect_picture(first, "RRRRRRRRRRRRRRRR", "load_gif of an animation");
    destroy_bitmap(first);
}

TEST_F(Gif, BrokenFilesGiveNothing)
{
    frame f{0, 0, 4, 4, std::vector<int>(16, 1)};
    std::vector<char> good = read_file(write_gif("good.gif", 4, 4, BASIC, {f, f}));
    ASSERT_GT(good.size(), 40u);

    std::vector<char> half(good.begin(), good.begin() + good.size() / 2);
    // Thirteen bytes: the six-byte signature and the seven-byte screen descriptor.
    std::vector<char> header(good.begin(), good.begin() + 13);
    std::vector<char> cut_in_image;
    // The first image's data (after screen, colours, control block and
    // descriptor) replaced by a code the LZW table does not hold yet.
    std::vector<char> corrupt = good;
    // 13 for signature and screen, 12 for four global colours of 3 bytes each, 8 for the control
    // block and 10 for the descriptor give 43.
    size_t data = 13 + 12 + 8 + 10;
    ASSERT_EQ(corrupt[data], 2) << "fixture layout changed";  // LZW code size
    // Skips the code-size byte and the sub-block length byte, then overwrites six data bytes.
    for (size_t i = data + 2; i < data + 8; i++)
        corrupt[i] = static_cast<char>(0xFF);
    // Keeps the code size, the block length and only two data bytes.
    cut_in_image.assign(good.begin(), good.begin() + data + 4);
    std::vector<char> not_gif(200, 'x');
    std::vector<char> huge = good;
    // Bytes 6 to 9 hold the screen's width and height, 16 bits each, low byte first.
    huge[6] = huge[7] = huge[8] = huge[9] = static_cast<char>(0xFF);  // 65535 x 65535 screen

    struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"missing", dir() + "/no-such.gif"},
        {"empty", write_bytes("empty.gif", {})},
        {"header only", write_bytes("header.gif", header)},
        {"truncated", write_bytes("half.gif", half)},
        {"cut inside the image data", write_bytes("cut.gif", cut_in_image)},
        {"corrupt image data", write_bytes("corrupt.gif", corrupt)},
        {"not a GIF", write_bytes("text.gif", not_gif)},
        {"absurd size", write_bytes("huge.gif", huge)},
    };
    for (auto &c : cases) {
        BITMAP *bmp = load_gif(c.path.c_str(), nullptr);
        EXPECT_EQ(bmp, nullptr) << c.name;
        if (bmp)
            destroy_bitmap(bmp);
        // The pointers are set to the cases array and only compared afterwards, so any write to
        // frames or delays on a failed load shows up as a change.
        BITMAP **frames = reinterpret_cast<BITMAP **>(&cases);
        int *delays = reinterpret_cast<int *>(&cases);
        // Each broken file must give a count of zero.
        EXPECT_EQ(algif_load_animation(c.path.c_str(), &frames, &delays), 0) << c.name;
        EXPECT_EQ(frames, reinterpret_cast<BITMAP **>(&cases)) << c.name << ": frames touched";
        EXPECT_EQ(delays, reinterpret_cast<int *>(&cases)) << c.name << ": delays touched";
    }
}

}  // namespace
