// Fuzzes the GIF kit: any bytes as a picture and as an animation, the way
// start-up and the level-complete screen load them, into 16-bit bitmaps.
#include "algif.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int fd = -1;
char path[64];

}  // namespace

// Allegro without a display makes memory bitmaps; the input goes to a file
// in memory that the kit opens by name.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        abort();
    set_color_depth(16);
    algif_init();
    fd = memfd_create("gif", 0);
    if (fd < 0)
        abort();
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        abort();
    if (BITMAP *bmp = load_gif(path, nullptr)) {
        if (bmp->w <= 0 || bmp->h <= 0 || bitmap_color_depth(bmp) != 16)
            abort();
        destroy_bitmap(bmp);
    }
    BITMAP **frames = nullptr;
    int *delays = nullptr;
    int count = algif_load_animation(path, &frames, &delays);
    if (count < 0 || (count > 0 && (!frames || !delays)))
        abort();
    for (int i = 0; i < count; i++)
        if (!frames[i] || delays[i] < 0)
            abort();
    algif_destroy_animation(frames, delays, count);
    return 0;
}
