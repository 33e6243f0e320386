// Fuzzes the game datafile's check: any bytes as images/test.dat. The check
// must answer without reading outside them, and a file it passes must hold
// the game's 33 objects behind a datafile's two magic numbers.
#include "game.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!datafile_fault(data, size) &&
        (size < 12 + 33 * 12 || data[0] != 's' || data[4] != 'A'))
        abort();
    return 0;
}
