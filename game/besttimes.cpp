// The per-level best-times tables and their files.
//
// A file holds one line "name<TAB>seconds" per row, shortest time first.
// Reading a line: the name is what stands before its last tab and the time
// what follows it, so names with spaces, and empty names, come back whole.
// Lines edited by hand read as follows:
//   - a name of more than 19 bytes keeps its first 19, less the start of a
//     UTF-8 character that the cut would split;
//   - a line without a tab splits at its last run of spaces ("BOB 12" is BOB
//     in 12 s); a single word has no time;
//   - a time that is not a whole number of seconds above 0 (missing, "12s",
//     "-5", too large for the field) makes the row an empty one, which is
//     neither shown nor written back;
//   - lines of nothing but blanks (tabs too) are skipped, a carriage return
//     before the line feed is ignored, and a NUL byte ends the name there.
// At most 20 rows are read; lines after them are ignored.
//
// Only a regular file is read, never more than TABLE_BYTES of it and without
// waiting: a huge file, a device or a FIFO costs no more than a table. A file
// that is there but cannot be read is said once on stderr and never written
// over, so a table the player can no longer read is not lost at a won level.
//
// Writing never empties the old file first: the new table goes to a
// temporary file beside it, reaches the disk and is then renamed over the
// old one, so a crash or a full disk leaves one whole table or the other.
// A link is written through, to the file it leads to; a file without write
// permission is left as it is. A save that fails says so on stderr.
#include "game.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the last read of each level's file met a file it could not read,
// and whether that has been said since a read last went well.
bool unreadable[LAST_LEVEL];
bool unreadable_said[LAST_LEVEL];

char table_text[TABLE_BYTES];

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

// Makes a rename in the file's folder durable too.
void sync_folder(const std::string &file)
{
    size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void say_unreadable(int level, const char *why)
{
    unreadable[level - 1] = true;
    if (unreadable_said[level - 1])
        return;
    unreadable_said[level - 1] = true;
    fprintf(stderr, "kestrum-ovalon: %s: the best times cannot be read (%s); "
            "the table is left as it is\n", table_file(level), why);
}

void say_not_saved(int level, const char *why)
{
    fprintf(stderr, "kestrum-ovalon: cannot save the best times to %s: %s\n",
            table_file(level), why);
}

// Reads what a table can hold into table_text; false when the file is missing
// or cannot be read.
bool read_table_text(int level, size_t &length)
{
    unreadable[level - 1] = false;
    int fd = open(table_file(level), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            say_unreadable(level, strerror(errno));
        else
            unreadable_said[level - 1] = false;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        say_unreadable(level, "not a regular file");
        return false;
    }
    length = 0;
    while (length < sizeof table_text) {
        ssize_t n = read(fd, table_text + length, sizeof table_text - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            say_unreadable(level, strerror(error));
            return false;
        }
        if (n == 0)
            break;
        length += (size_t)n;
    }
    char more;
    bool cut = length == sizeof table_text && read(fd, &more, 1) == 1;
    close(fd);
    unreadable_said[level - 1] = false;
    // A line the bound cuts through would read as another row: it goes.
    if (cut)
        while (length > 0 && table_text[length - 1] != '\n')
            length--;
    return true;
}

// Where a table is written: the file a link leads to, else the path itself.
bool write_target(int level, std::string &target)
{
    const char *path = table_file(level);
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
        target = path;
        return true;
    }
    char *real = realpath(path, nullptr);
    if (!real) {
        say_not_saved(level, strerror(errno));
        return false;
    }
    target = real;
    free(real);
    return true;
}

}  // namespace

const char *table_file(int level)
{
    static const char *const files[LAST_LEVEL] = {
        "txtfiles/ovalon1.txt", "txtfiles/ovalon2.txt", "txtfiles/ovalon3.txt"};
    return files[level - 1];
}

FILE *open_table(int level)
{
    size_t length;
    if (!read_table_text(level, length))
        return nullptr;
    return fmemopen(table_text, length, "r");
}

void read_row(FILE *f, record &row)
{
    for (;;) {
        char head[NAME_FIELD];  // the line's first bytes: the name, once cut, and one more
        int length = 0;
        int tab = -1;           // where the last tab stands
        int gap = -1;           // where the blanks before the last word begin
        int run = -1;           // where the blanks now being read begin
        bool text = false;      // anything but blanks so far
        field after_tab, word;
        int c;
        while ((c = getc(f)) != EOF && c != '\n') {
            if (length < NAME_FIELD)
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
            // A cut inside a UTF-8 character drops what it kept of it.
            if (n < name_end)
                while (n > 0 && ((unsigned char)head[n] & 0xC0) == 0x80)
                    n--;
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
    fp = open_table(level);
    if (!fp) {
        if (!unreadable[level - 1]) {
            // Missing: created empty, through a link that leads nowhere yet too.
            fp = fopen(table_file(level), "a");
            if (fp)
                fclose(fp);
        }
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
    // Said when it was read; writing now would lose the rows it holds.
    if (unreadable[level - 1])
        return;
    std::string target;
    if (!write_target(level, target))
        return;
    struct stat old;
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists && (access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)) {
        say_not_saved(level, "the file is read-only");
        return;
    }
    std::lock_guard<std::mutex> hold(table_lock);
    std::string part = target + "." + std::to_string((long)getpid()) + ".tmp";
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        say_not_saved(level, strerror(errno));  // no folder "txtfiles", or not writable
        return;
    }
    if (exists)
        fchmod(fd, old.st_mode & 07777);
    fp = fdopen(fd, "w");
    if (!fp) {
        say_not_saved(level, strerror(errno));
        close(fd);
        unlink(part.c_str());
        return;
    }
    int error = 0;  // the first failure's
    auto step = [&error](bool done) {
        if (!done && !error)
            error = errno ? errno : EIO;
    };
    errno = 0;
    for (ai = 0; ai < an; ai++)
        if (show1[ai].time != 0)
            step(fprintf(fp, "%s\t%d\n", show1[ai].name, show1[ai].time) >= 0);
    step(fflush(fp) == 0);
    step(fsync(fileno(fp)) == 0);
    step(fclose(fp) == 0);
    fp = nullptr;
    if (!error)
        step(rename(part.c_str(), target.c_str()) == 0);
    if (!error) {
        sync_folder(target);
        return;
    }
    say_not_saved(level, strerror(error));
    unlink(part.c_str());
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
