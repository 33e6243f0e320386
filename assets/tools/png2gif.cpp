// Turns rendered PNG drawings into the files the game loads:
//
//   png2gif [options] out.gif in.png [in2.png ...]
//       a GIF with at most 255 colours and one transparent colour (pixels
//       under half opacity); several inputs make an animation whose frames
//       are each the whole picture, looping forever.
//   png2gif [options] out.bmp in.png
//       a 24-bit BMP for Allegro's datafile grabber, transparent pixels in
//       magenta (255,0,255), the 16-bit mask colour.
//
// Options:
//   --matte R,G,B   blend half-transparent edge pixels over this colour first
//                   (the colour the sprite is drawn on), so edges don't glow
//   --delay N       frame delay of an animation, in hundredths of a second
//
// The output depends only on the input pixels: same bytes on every run.

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int DITHER = 10;  // spread of the ordered dither, in levels of a channel

struct image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // w * h * 4
};

[[noreturn]] void die(const std::string &what)
{
    fprintf(stderr, "png2gif: %s\n", what.c_str());
    exit(1);
}

image read_png(const char *path)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path))
        die(std::string(path) + ": " + png.message);
    png.format = PNG_FORMAT_RGBA;
    image img;
    img.w = png.width;
    img.h = png.height;
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr))
        die(std::string(path) + ": " + png.message);
    return img;
}

// Opaque colour of each pixel, or -1 where the pixel is transparent.
std::vector<int32_t> flatten(const image &img, const int *matte)
{
    std::vector<int32_t> out(size_t(img.w) * img.h);
    for (size_t i = 0; i < out.size(); i++) {
        const uint8_t *p = &img.rgba[i * 4];
        if (p[3] < 128) {
            out[i] = -1;
            continue;
        }
        int c[3];
        for (int k = 0; k < 3; k++)
            c[k] = matte ? (p[k] * p[3] + matte[k] * (255 - p[3]) + 127) / 255 : p[k];
        out[i] = (c[0] << 16) | (c[1] << 8) | c[2];
    }
    return out;
}

int channel(int32_t c, int k) { return (c >> (16 - 8 * k)) & 255; }

// A box of the colour histogram for median cut.
struct box {
    std::vector<std::pair<int32_t, long>> colours;  // colour, pixel count
    long pixels() const
    {
        long n = 0;
        for (auto &c : colours)
            n += c.second;
        return n;
    }
    int widest(int *range) const
    {
        int best = 0, bestr = -1;
        for (int k = 0; k < 3; k++) {
            int lo = 255, hi = 0;
            for (auto &c : colours) {
                lo = std::min(lo, channel(c.first, k));
                hi = std::max(hi, channel(c.first, k));
            }
            if (hi - lo > bestr)
                bestr = hi - lo, best = k;
        }
        *range = bestr;
        return best;
    }
};

// At most `limit` colours for the histogram: every colour when they fit,
// otherwise median cut, splitting the box with the widest channel range
// weighted by its pixel count.
std::vector<int32_t> make_palette(const std::map<int32_t, long> &hist, size_t limit)
{
    std::vector<int32_t> pal;
    if (hist.size() <= limit) {
        for (auto &h : hist)
            pal.push_back(h.first);
        return pal;
    }
    std::vector<box> boxes(1);
    boxes[0].colours.assign(hist.begin(), hist.end());
    while (boxes.size() < limit) {
        int pick = -1;
        double score = -1;
        for (size_t i = 0; i < boxes.size(); i++) {
            if (boxes[i].colours.size() < 2)
                continue;
            int range;
            boxes[i].widest(&range);
            double s = double(range) * double(range) * std::sqrt(double(boxes[i].pixels()));
            if (s > score)
                score = s, pick = int(i);
        }
        if (pick < 0)
            break;
        box &b = boxes[pick];
        int range;
        int k = b.widest(&range);
        std::sort(b.colours.begin(), b.colours.end(), [k](auto &a, auto &c) {
            int x = channel(a.first, k), y = channel(c.first, k);
            return x != y ? x < y : a.first < c.first;
        });
        long half = b.pixels() / 2, run = 0;
        size_t cut = 1;
        for (size_t i = 0; i + 1 < b.colours.size(); i++) {
            run += b.colours[i].second;
            cut = i + 1;
            if (run >= half)
                break;
        }
        box other;
        other.colours.assign(b.colours.begin() + cut, b.colours.end());
        b.colours.resize(cut);
        boxes.push_back(other);
    }
    for (auto &b : boxes) {
        double sum[3] = {0, 0, 0};
        long n = b.pixels();
        for (auto &c : b.colours)
            for (int k = 0; k < 3; k++)
                sum[k] += double(channel(c.first, k)) * c.second;
        int32_t c = 0;
        for (int k = 0; k < 3; k++)
            c = (c << 8) | int(sum[k] / n + 0.5);
        pal.push_back(c);
    }
    std::sort(pal.begin(), pal.end());
    pal.erase(std::unique(pal.begin(), pal.end()), pal.end());
    return pal;
}

int nearest(const std::vector<int32_t> &pal, int32_t c)
{
    int best = 0;
    long bestd = -1;
    for (size_t i = 0; i < pal.size(); i++) {
        long d = 0;
        for (int k = 0; k < 3; k++) {
            long e = channel(pal[i], k) - channel(c, k);
            d += e * e * (k == 1 ? 4 : k == 0 ? 3 : 2);
        }
        if (bestd < 0 || d < bestd)
            bestd = d, best = int(i);
    }
    return best;
}

void write_gif(const char *out, const std::vector<image> &frames,
               const std::vector<std::vector<int32_t>> &pixels, int delay)
{
    std::map<int32_t, long> hist;
    bool transparent = false;
    for (auto &f : pixels)
        for (int32_t c : f) {
            if (c < 0)
                transparent = true;
            else
                hist[c]++;
        }
    std::vector<int32_t> pal = make_palette(hist, transparent ? 255 : 256);
    int key = transparent ? int(pal.size()) : -1;
    if (transparent)
        pal.push_back(0xff00ff);
    int bits = 1;
    while ((1 << bits) < int(pal.size()))
        bits++;
    ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < (1 << bits); i++) {
        int32_t c = i < int(pal.size()) ? pal[i] : 0;
        map->Colors[i] = {GifByteType(channel(c, 0)), GifByteType(channel(c, 1)),
                          GifByteType(channel(c, 2))};
    }

    int err = 0;
    // giflib's own open would leave the file readable by its owner only.
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        die(std::string(out) + ": cannot write");
    GifFileType *gif = EGifOpenFileHandle(fd, &err);
    if (!gif)
        die(std::string(out) + ": " + GifErrorString(err));
    EGifSetGifVersion(gif, true);
    int w = frames[0].w, h = frames[0].h;
    if (EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_ERROR)
        die(std::string(out) + ": screen");
    bool animated = frames.size() > 1;
    if (animated) {
        static const GifByteType app[] = "NETSCAPE2.0";
        static const GifByteType loop[] = {1, 0, 0};  // loop forever
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, app);
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    // Colours the palette holds are kept exactly, so flat fills stay flat;
    // the others (gradients, soft edges) get an ordered dither, which moves
    // with nothing else in the picture: a still part of an animation stays
    // still from frame to frame.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::map<int32_t, int> index;
    for (size_t i = 0; i < pal.size(); i++)
        if (int(i) != key)
            index.emplace(pal[i], int(i));
    std::map<int32_t, int> near;
    auto pick = [&](int32_t c, int x, int y) {
        auto exact = index.find(c);
        if (exact != index.end())
            return exact->second;
        int offset = (bayer[y & 3][x & 3] * 2 - 15) * DITHER / 32;
        int32_t d = 0;
        for (int k = 0; k < 3; k++)
            d = (d << 8) | std::clamp(channel(c, k) + offset, 0, 255);
        auto it = near.find(d);
        if (it == near.end())
            it = near.emplace(d, nearest(pal, d)).first;
        return it->second;
    };
    std::vector<GifPixelType> line(w);
    for (size_t f = 0; f < frames.size(); f++) {
        if (frames[f].w != w || frames[f].h != h)
            die("every frame must be the size of the first");
        if (animated || transparent) {
            GraphicsControlBlock gcb;
            // Each frame is the whole picture: clear it away before the next.
            gcb.DisposalMode = animated ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED;
            gcb.UserInputFlag = false;
            gcb.DelayTime = animated ? delay : 0;
            gcb.TransparentColor = key >= 0 ? key : NO_TRANSPARENT_COLOR;
            GifByteType ext[4];
            size_t n = EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        }
        if (EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_ERROR)
            die(std::string(out) + ": image");
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int32_t c = pixels[f][size_t(y) * w + x];
                if (c < 0) {
                    line[x] = GifPixelType(key);
                    continue;
                }
                line[x] = GifPixelType(pick(c, x, y));
            }
            if (EGifPutLine(gif, line.data(), w) == GIF_ERROR)
                die(std::string(out) + ": line");
        }
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &err) == GIF_ERROR)
        die(std::string(out) + ": " + GifErrorString(err));
}

void put16(FILE *f, int v) { fputc(v & 255, f), fputc((v >> 8) & 255, f); }
void put32(FILE *f, long v) { put16(f, int(v & 0xffff)), put16(f, int((v >> 16) & 0xffff)); }

void write_bmp(const char *out, const image &img, const std::vector<int32_t> &pixels)
{
    FILE *f = fopen(out, "wb");
    if (!f)
        die(std::string(out) + ": cannot write");
    int row = (img.w * 3 + 3) & ~3;
    long size = 54L + long(row) * img.h;
    fputs("BM", f);
    put32(f, size);
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, img.w);
    put32(f, img.h);
    put16(f, 1);
    put16(f, 24);
    put32(f, 0);
    put32(f, long(row) * img.h);
    put32(f, 2835);
    put32(f, 2835);
    put32(f, 0);
    put32(f, 0);
    for (int y = img.h - 1; y >= 0; y--) {
        for (int x = 0; x < img.w; x++) {
            int32_t c = pixels[size_t(y) * img.w + x];
            int r, g, b;
            if (c < 0) {
                r = 255, g = 0, b = 255;
            } else {
                r = channel(c, 0), g = channel(c, 1), b = channel(c, 2);
                // An opaque colour that 16 bits would turn into the mask
                // colour must stay visible.
                if (r >= 248 && g < 4 && b >= 248)
                    g = 4;
            }
            fputc(b, f), fputc(g, f), fputc(r, f);
        }
        for (int p = img.w * 3; p < row; p++)
            fputc(0, f);
    }
    if (fclose(f) != 0)
        die(std::string(out) + ": write failed");
}

}  // namespace

int main(int argc, char **argv)
{
    int matte[3], *use_matte = nullptr, delay = 2;
    int a = 1;
    for (; a < argc && argv[a][0] == '-' && argv[a][1] == '-'; a++) {
        std::string opt = argv[a];
        if (a + 1 >= argc)
            die("missing value for " + opt);
        if (opt == "--matte") {
            if (sscanf(argv[++a], "%d,%d,%d", &matte[0], &matte[1], &matte[2]) != 3)
                die("--matte wants R,G,B");
            use_matte = matte;
        } else if (opt == "--delay") {
            delay = atoi(argv[++a]);
        } else {
            die("unknown option " + opt);
        }
    }
    if (argc - a < 2)
        die("usage: png2gif [--matte R,G,B] [--delay N] out.gif|out.bmp in.png...");
    const char *out = argv[a++];
    std::vector<image> frames;
    std::vector<std::vector<int32_t>> pixels;
    for (; a < argc; a++) {
        frames.push_back(read_png(argv[a]));
        pixels.push_back(flatten(frames.back(), use_matte));
    }
    size_t len = strlen(out);
    if (len > 4 && strcmp(out + len - 4, ".bmp") == 0) {
        if (frames.size() != 1)
            die("a BMP takes one picture");
        write_bmp(out, frames[0], pixels[0]);
    } else {
        write_gif(out, frames, pixels, delay);
    }
    return 0;
}
