// Fuzzes the best-times reader: any bytes as a level's file. Every name read
// must end within its field, no time may be negative, and a table once
// written must read back as the same rows.
#include "game.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The reader links without the screens that a won level would open.
char *getname() { return name1; }
void win_inf1(int) {}

namespace {

std::vector<record> rows_with_times()
{
    std::vector<record> rows;
    for (const record &r : show1) {
        if (!memchr(r.name, 0, NAME_FIELD) || r.time < 0)
            abort();
        if (r.time != 0)
            rows.push_back(r);
    }
    return rows;
}

char folder[64];

void clean_up()
{
    unlink(table_file(1));
    rmdir("txtfiles");
    rmdir(folder);
}

}  // namespace

// Works in a folder of its own, in memory where there is one: every input
// is written and synced twice.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    snprintf(folder, sizeof folder, "%s/ovalon-fuzz-XXXXXX",
             access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(folder) || chdir(folder) != 0 || mkdir("txtfiles", 0755) != 0)
        abort();
    atexit(clean_up);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fopen(table_file(1), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);

    memset(show1, 0x55, sizeof show1);
    fileread(1);
    std::vector<record> first = rows_with_times();

    filewrite(1);
    fileread(1);
    std::vector<record> again = rows_with_times();
    if (again.size() != first.size())
        abort();
    for (size_t i = 0; i < first.size(); i++)
        if (strcmp(first[i].name, again[i].name) != 0 || first[i].time != again[i].time)
            abort();
    return 0;
}
