// The per-level best-times tables and their files.
//
// A file holds one line "name<TAB>seconds" per row, shortest time first.
// Reading a line: the name is what stands before its last tab and the time
// what follows it, so names with spaces, and empty names, come back whole.
// Lines edited by hand read as follows:
//   - a name of more than 19 characters keeps its first 19;
//   - a line without a tab splits at its last run of spaces ("BOB 12" is BOB
//     in 12 s); a single word has no time;
//   - a time that is not a whole number of seconds above 0 (missing, "12s",
//     "-5", too large for the field) makes the row an empty one, which is
//     neither shown nor written back;
//   - lines of nothing but blanks (tabs too) are skipped, a carriage return
//     before the line feed is ignored, and a NUL byte ends the name there.
// At most 20 rows are read; lines after them are ignored.
//
// Writing never empties the old file first: the new table goes to a
// temporary file beside it, reaches the disk and is then renamed over the
// old one, so a crash or a full disk leaves one whole table or the other.
#include "game.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char folder[] = "txtfiles";

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A field kept while it streams past, however long the line is.
struct field {
    char text[32];
    int length = 0;
    bool overflow = false;

    void clear() { length = 0, overflow = false; }
    void add(int c)
    {
        if (length < (int)sizeof text - 1)
            text[length++] = (char)c;
        else
            overflow = true;
    }
};

// The seconds of a time field: digits with blanks around them, else 0.
int seconds_of(field &f)
{
    if (f.overflow)
        return 0;
    f.text[f.length] = 0;
    const char *p = f.text;
    while (is_blank(*p))
        p++;
    long long value = 0;
    const char *digits = p;
    while (*p >= '0' && *p <= '9' && value <= INT_MAX)
        value = value * 10 + (*p++ - '0');
    if (p == digits || value > INT_MAX)
        return 0;
    while (is_blank(*p))
        p++;
    return *p ? 0 : (int)value;
}

// Skips the empty lines after a row, so that the read of the last row meets
// the end of the file. A carriage return may begin the next name: it stays.
void skip_empty_lines(FILE *f)
{
    int c;
    do
        c = getc(f);
    while (c == '\n');
    if (c != EOF)
        ungetc(c, f);
}

// The place rule: the first row with a longer time, else the first empty row,
// else none (an).
int place_of(int t)
{
    for (int r = 0; r < an; r++)
        if (show1[r].time > t)
            return r;
    for (int r = 0; r < an; r++)
        if (show1[r].time == 0)
            return r;
    return an;
}

// Makes a rename in the folder durable too.
void sync_folder()
{
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

const char *table_file(int level)
{
    static const char *const files[LAST_LEVEL] = {
        "txtfiles/ovalon1.txt", "txtfiles/ovalon2.txt", "txtfiles/ovalon3.txt"};
    return files[level - 1];
}

void read_row(FILE *f, record &row)
{
    for (;;) {
        char head[NAME_CHARS];  // the line's first characters: the name, once cut
        int length = 0;
        int tab = -1;           // where the last tab stands
        int gap = -1;           // where the blanks before the last word begin
        int run = -1;           // where the blanks now being read begin
        bool text = false;      // anything but blanks so far
        field after_tab, word;
        int c;
        while ((c = getc(f)) != EOF && c != '\n') {
            if (length < NAME_CHARS)
                head[length] = (char)c;
            if (c == '\t') {
                tab = length;
                after_tab.clear();
            } else {
                after_tab.add(c);
            }
            if (is_blank(c)) {
                if (run < 0)
                    run = length;
            } else {
                if (run >= 0 && text) {
                    gap = run;
                    word.clear();
                }
                run = -1;
                text = true;
                word.add(c);
            }
            if (length < INT_MAX)
                length++;
        }
        if (!text) {
            if (c == EOF)
                return;  // no row left: the row stays as it was
            continue;    // a blank line
        }
        int name_end = tab >= 0 ? tab : gap;
        int time = name_end < 0 ? 0 : seconds_of(tab >= 0 ? after_tab : word);
        row = record{};
        if (time > 0) {
            int n = name_end < NAME_CHARS ? name_end : NAME_CHARS;
            memcpy(row.name, head, n);
            row.name[n] = 0;
            row.time = time;
        }
        if (c != EOF)
            skip_empty_lines(f);
        return;
    }
}

void fileread(int level)
{
    for (ai = 0; ai < an; ai++)
        show1[ai] = record{};
    fp = fopen(table_file(level), "r");
    if (!fp) {
        // Created empty; "a" leaves alone a file that is there but unreadable.
        fp = fopen(table_file(level), "a");
        if (fp)
            fclose(fp);
        fp = nullptr;
        return;
    }
    for (ai = 0; ai < an; ai++) {
        read_row(fp, show1[ai]);
        if (feof(fp))
            break;
    }
    fclose(fp);
    fp = nullptr;
}

int check_time(int)
{
    return place_of(insert1.time);
}

void insertvalue()
{
    int p = place_of(insert1.time);
    if (p == an)
        return;
    // A longer row found: it and those below move down, the last drops out.
    if (show1[p].time > insert1.time)
        for (j = an - 1; j > p; j--)
            show1[j] = show1[j - 1];
    show1[p] = insert1;
}

// One pass of neighbour exchanges; it keeps a table that is already in
// order, but is no sort of one that is not.
void decending()
{
    for (ai = 0; ai < an; ai++)
        for (j = ai; j < an - 1; j++)
            if (show1[ai].time != 0 && show1[j].time > show1[j + 1].time) {
                temp = show1[j];
                show1[j] = show1[j + 1];
                show1[j + 1] = temp;
            }
}

void filewrite(int level)
{
    const char *path = table_file(level);
    char part[64];
    snprintf(part, sizeof part, "%s.%ld.tmp", path, (long)getpid());
    int fd = open(part, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return;  // no folder "txtfiles", or not writable: nothing is stored
    struct stat old;
    if (stat(path, &old) == 0)
        fchmod(fd, old.st_mode & 07777);
    fp = fdopen(fd, "w");
    if (!fp) {
        close(fd);
        unlink(part);
        return;
    }
    bool ok = true;
    for (ai = 0; ai < an; ai++)
        if (show1[ai].time != 0 && fprintf(fp, "%s\t%d\n", show1[ai].name, show1[ai].time) < 0)
            ok = false;
    ok = fflush(fp) == 0 && ok;
    ok = fsync(fileno(fp)) == 0 && ok;
    ok = fclose(fp) == 0 && ok;
    fp = nullptr;
    if (!ok || rename(part, path) != 0) {
        unlink(part);
        return;
    }
    sync_folder();
}

void win_inf(int level)
{
    int seconds = (int)fmod(suctimes, 60.0);
    int minutes = (int)fmod(suctimem, 60.0);
    int hours = suctimem / 60;
    fileread(level);
    insert1.time = minutes * 60 + hours * 3600 + seconds;
    desvalue = check_time(level);
    if (desvalue + 1 <= an) {
        getname();
        strcpy(insert1.name, name1);
        insertvalue();
    }
    decending();
    filewrite(level);
    win_inf1(level);
}
