// The best-times tables and their files: a won level read against real
// files in a temporary folder, with the name typed through Allegro's key
// buffer and the level-complete screen that follows left with ESC.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "drive.h"

namespace {

std::string slurp(const char *path)
{
    // Returns "<no file>" when the file can't be opened, so one string comparison checks both
    // whether the file exists and what it holds. It reads byte by byte, so NULs and non-text bytes
    // are kept.
    FILE *f = fopen(path, "rb");
    if (!f)
        return "<no file>";
    std::string bytes;
    int c;
    while ((c = getc(f)) != EOF)
        bytes += (char)c;
    fclose(f);
    return bytes;
}

void spill(const char *path, const std::string &bytes)
{
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Every name in the folder but the given one.
std::vector<std::string> others_in(const char *folder, const std::string &keep)
{
    std::vector<std::string> names;
    // If the folder can't be opened, the list comes back empty, which is why the check for
    // leftovers also passes when txtfiles is absent.
    if (DIR *d = opendir(folder)) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && n != keep)
                names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Rows "name<TAB>seconds" for the times given, named P01, P02, ...
std::string table(std::initializer_list<int> times, int first = 1)
{
    std::string out;
    char line[40];
    int n = first;
    for (int t : times) {
        // Names are zero-padded to two digits from `first`; for example, table({10,20}) gives
        // "P01\t10\nP02\t20\n".
        snprintf(line, sizeof line, "P%02d\t%d\n", n++, t);
        out += line;
    }
    return out;
}

// A full table of 20 rows, P01..P20, with times 10..200 in steps of 10.
std::string full_table() { return table({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200}); }

// Skips `from` lines, then takes the next `count`, so every line must end in '\n'. For example,
// lines_of(full, 1, 18) gives P02..P19.
std::string lines_of(const std::string &bytes, int from, int count)
{
    size_t at = 0;
    for (int i = 0; i < from; i++)
        at = bytes.find('\n', at) + 1;
    size_t end = at;
    for (int i = 0; i < count; i++)
        end = bytes.find('\n', end) + 1;
    return bytes.substr(at, end - at);
}

// The scancode goes in the high byte and the character in the low byte, the form Allegro's key
// buffer holds.
void press(int scancode, int ascii) { simulate_keypress((scancode << 8) | ascii); }

// Types letters, digits and spaces as a keyboard would give them.
void type(const char *text)
{
    for (const char *p = text; *p; p++) {
        char c = *p;
        // Any character that is not a space or a letter is taken as a digit, so the text passed in
        // must hold only letters, digits and spaces. Lowercase letters go in as typed, and the
        // expected files show them stored in upper case.
        int scancode = c == ' '               ? KEY_SPACE
                       : c >= 'a' && c <= 'z' ? KEY_A + (c - 'a')
                       : c >= 'A' && c <= 'Z' ? KEY_A + (c - 'A')
                                              : KEY_0 + (c - '0');
        press(scancode, c);
    }
}

bool name_entry_shown() { return pixel(790, 10) == colour_of_object(OBJ_NAME_ENTRY); }
bool complete_shown() { return pixel(620, 425) == colour_of(win234); }

class BestTimes : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_fake_assets();
        ASSERT_TRUE(world_enter_tmpdir());
        ASSERT_EQ(mkdir("txtfiles", 0755), 0);
        // Both the screen and the buffer start black, so neither of the two sample pixels can
        // match leftovers from a previous case.
        clear_to_color(screen, makecol(0, 0, 0));
        clear_to_color(buffer, makecol(0, 0, 0));
        point(790, 590);
    }

    void TearDown() override
    {
        world_release_input();
        world_leave_tmpdir();
    }
};

struct won {
    bool asked = false;  // the name-entry screen came up
    int place = 0;       // desvalue + 1 as the name entry shows it
};

// Wins level 1 with the clock's counters at these values, types the name if
// asked, and leaves the level-complete screen with ESC.
won win_level(int seconds_counter, int minutes_counter, const char *name)
{
    won result;
    // The stored time is minutes*60 plus the seconds counter modulo 60. For example, counters 125
    // and 1 give 60 + 5 = 65, and 3665 and 61 give 3660 + 5 = 3665.
    suctimes = seconds_counter;
    suctimem = minutes_counter;
    clear_to_color(screen, makecol(0, 0, 0));
    clear_to_color(buffer, makecol(0, 0, 0));
    game_thread game;
    game.start([] { win_inf(1); });
    EXPECT_TRUE(eventually([] { return name_entry_shown() || complete_shown(); }));
    if (name_entry_shown()) {
        result.asked = true;
        type(name);
        press(KEY_ENTER, 13);
    }
    EXPECT_TRUE(eventually(complete_shown)) << "the level-complete screen follows";
    EXPECT_TRUE(game.leave_with_esc());
    EXPECT_EQ(game.kind, TO_MENU);
    // desvalue + 1 is the place shown on the name entry; 21 means the time earned no place.
    result.place = desvalue + 1;
    return result;
}

struct file_case {
    const char *what;
    bool folder;           // "txtfiles" is there
    const char *before;    // bytes of txtfiles/ovalon1.txt, nullptr for no file
    size_t before_size;    // when the bytes hold a NUL
    int seconds, minutes;  // the clock's counters at the win
    const char *typed;
    int place;             // 21: none
    bool asked;
    std::string after;     // "<no file>" when nothing is stored
};

TEST_F(BestTimes, AWonLevelFindsItsPlaceAsksForTheNameAndRewritesTheFile)
{
    // The expected file records which rows the reader keeps: the row split by a space ("BOB 12"),
    // the row whose name holds non-text bytes, and the row whose name ends at its NUL. The rows
    // with no separator, a negative time, a trailing "s" or an oversized number are dropped.
    static const char raw[] = "\x01\x02garbage\nnotab\nBOB 12\nNEG\t-5\nX\t12s\n"
                              "BIG\t99999999999\n\xff\xfe\t7\nZ\0Z\t8\n";
    const std::string garbage(raw, sizeof raw - 1);
    const std::string full = full_table();
    // longer has 22 lines and long21 has 21; only the first 20 count.
    const std::string longer = full + "P21\t210\nP22\t5\n", long21 = full + "P21\t210\n";
    const std::string reversed =
        "T20\t20\nT19\t19\nT18\t18\nT17\t17\nT16\t16\nT15\t15\nT14\t14\nT13\t13\nT12\t12\n"
        "T11\t11\nT10\t10\nT09\t9\nT08\t8\nT07\t7\nT06\t6\nT05\t5\nT04\t4\nT03\t3\nT02\t2\n"
        "T01\t1\n";
    // The expected files for unsorted input record a single pass rather than a full sort. For
    // example, 3,2,1 plus a win in 5 is stored as 2,1,3,5.
    const file_case cases[] = {
        {"no file yet", true, nullptr, 0, 42, 0, "ann", 1, true, "ANN\t42\n"},
        {"a longer time goes last", true, "A\t10\nB\t20\n", 0, 30, 0, "c", 3, true,
         "A\t10\nB\t20\nC\t30\n"},
        {"an equal time goes after", true, "A\t10\nB\t20\nC\t20\nE\t30\n", 0, 20, 0, "d", 4,
         true, "A\t10\nB\t20\nC\t20\nD\t20\nE\t30\n"},
        {"the clock's hours", true, "A\t10\n", 0, 3665, 61, "h", 2, true, "A\t10\nH\t3665\n"},
        {"the seconds counter adds only its seconds", true, "A\t100\n", 0, 125, 1, "m", 1,
         true, "M\t65\nA\t100\n"},
        {"full, and shorter: the 20th drops out", true, full.c_str(), 0, 15, 0, "new", 2, true,
         "P01\t10\nNEW\t15\n" + lines_of(full, 1, 18)},
        {"full, and equal to the 20th", true, full.c_str(), 0, 200, 3, "x", 21, false, full},
        {"full, and longer", true, full.c_str(), 0, 500, 8, "x", 21, false, full},
        {"more than 20 lines", true, longer.c_str(), 0, 300, 5, "x", 21,
         false, full},
        {"more than 20 lines, a place", true, long21.c_str(), 0, 5, 0, "q", 1,
         true, "Q\t5\n" + lines_of(full, 0, 19)},
        {"an empty file", true, "", 0, 7, 0, "e", 1, true, "E\t7\n"},
        {"CRLF line ends", true, "A\t10\r\nB\t20\r\n\r\n", 0, 15, 0, "c", 2, true,
         "A\t10\nC\t15\nB\t20\n"},
        {"3, 2, 1 by hand and a win in 5 s", true, "THREE\t3\nTWO\t2\nONE\t1\n", 0, 5, 0,
         "five", 4, true, "TWO\t2\nONE\t1\nTHREE\t3\nFIVE\t5\n"},
        {"20 down to 1: one pass is no sort", true, reversed.c_str(), 0, 25, 0, "x", 21, false,
         "T19\t19\nT17\t17\nT15\t15\nT13\t13\nT11\t11\nT09\t9\nT07\t7\nT05\t5\nT03\t3\n"
         "T01\t1\nT02\t2\nT04\t4\nT06\t6\nT08\t8\nT10\t10\nT12\t12\nT14\t14\nT16\t16\n"
         "T18\t18\nT20\t20\n"},
        {"no folder txtfiles", false, nullptr, 0, 9, 0, "n", 1, true, "<no file>"},
        {"names with spaces, an empty one, a leading space", true, "A B\t10\n\t20\n C\t25\n", 0,
         30, 0, "  x y", 4, true, "A B\t10\n\t20\n C\t25\n X Y\t30\n"},
        {"a 40-character name is cut to 19", true,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN\t10\n", 0, 20, 0, "z", 2, true,
         "ABCDEFGHIJKLMNOPQRS\t10\nZ\t20\n"},
        {"garbage and binary bytes", true, garbage.c_str(), garbage.size(), 9, 0, "g", 3, true,
         "G\t9\n\xff\xfe\t7\nZ\t8\nBOB\t12\n"},
    };
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.what);
        const char *path = "txtfiles/ovalon1.txt";
        unlink(path);
        if (!c.folder) {
            ASSERT_EQ(rmdir("txtfiles"), 0);
        }
        // before_size is given only when the bytes hold a NUL, where strlen would stop too early.
        if (c.before)
            spill(path, std::string(c.before, c.before_size ? c.before_size : strlen(c.before)));
        // The name from the previous case is cleared, so typing starts from an empty field.
        name1[0] = 0;
        won w = win_level(c.seconds, c.minutes, c.typed);
        EXPECT_EQ(w.asked, c.asked);
        EXPECT_EQ(w.place, c.place);
        EXPECT_EQ(slurp(path), c.after);
        EXPECT_TRUE(others_in("txtfiles", "ovalon1.txt").empty()) << "a temporary file is left";
        if (!c.folder) {
            EXPECT_NE(access("txtfiles", F_OK), 0) << "the folder is never made";
            // Puts the folder back so the next case finds it.
            ASSERT_EQ(mkdir("txtfiles", 0755), 0);
        }
    }
}

TEST_F(BestTimes, ReadingAMissingFileCreatesItEmptyAndLeavesTheOthers)
{
    spill("txtfiles/ovalon3.txt", "C\t9\n");
    show1[4] = record{"OLD", 77};
    // A missing file for level 2 is created empty and zeroes every row, including the old row 4.
    // Reading level 3 then fills row 0 and leaves row 1 at 0.
    fileread(2);
    EXPECT_EQ(slurp("txtfiles/ovalon2.txt"), "");
    for (const record &r : show1)
        EXPECT_EQ(r.time, 0);
    fileread(3);
    EXPECT_STREQ(show1[0].name, "C");
    EXPECT_EQ(show1[0].time, 9);
    EXPECT_EQ(show1[1].time, 0);
    EXPECT_EQ(slurp("txtfiles/ovalon3.txt"), "C\t9\n");
}

// A table of 20 rows whose names and times all differ with `mark`.
void fill(int mark)
{
    for (int r = 0; r < TABLE_ROWS; r++) {
        snprintf(show1[r].name, NAME_FIELD, "ROW%02dMARK%d", r, mark);
        // The times are 1000*mark + r + 1, so the last row is 1020 for mark 1 and 2020 for mark 2.
        show1[r].time = 1000 * mark + r + 1;
    }
}

std::string written(int mark)
{
    std::string out;
    for (int r = 0; r < TABLE_ROWS; r++)
        out += "ROW" + std::string(r < 10 ? "0" : "") + std::to_string(r) + "MARK" +
               std::to_string(mark) + "\t" + std::to_string(1000 * mark + r + 1) + "\n";
    return out;
}

TEST_F(BestTimes, AWriteThatFailsLeavesTheOldFileAndNoTemporaryOne)
{
    const char *path = "txtfiles/ovalon1.txt";
    fill(1);
    filewrite(1);
    ASSERT_EQ(slurp(path), written(1));
    // Setting a mode other than the default lets the last step check that a rewrite keeps it.
    ASSERT_EQ(chmod(path, 0640), 0);

    // A disk that fills up: the file size limit stops the write part-way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ is ignored, so a write past the 100-byte limit returns an error instead of
        // killing the child. The new table, at 20 lines of 16 bytes (320 bytes), can't fit. The
        // child's exit status is not checked.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        fill(2);
        filewrite(1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(slurp(path), written(1));
    EXPECT_TRUE(others_in("txtfiles", "ovalon1.txt").empty());

    // A write that succeeds keeps the file's permissions.
    fill(3);
    filewrite(1);
    EXPECT_EQ(slurp(path), written(3));
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(others_in("txtfiles", "ovalon1.txt").empty());
}

TEST_F(BestTimes, AWriterKilledAtAnyMomentLeavesTheOldTableOrTheNew)
{
    const char *path = "txtfiles/ovalon1.txt";
    fill(1);
    filewrite(1);
    // A fixed seed makes the kill moments, up to 3 ms after the fork, repeat from run to run.
    std::mt19937 random(20261215);
    int interrupted = 0;
    for (int round = 0; round < 150; round++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child alternates between tables 1 and 2, writing until it is killed.
            for (int mark = 1;; mark = 3 - mark) {
                fill(mark);
                filewrite(1);
            }
        }
        usleep(random() % 3000);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::string now = slurp(path);
        ASSERT_TRUE(now == written(1) || now == written(2)) << "round " << round << ":\n" << now;
        // What a killed writer leaves is its own temporary file, never the table.
        for (const std::string &left : others_in("txtfiles", "ovalon1.txt")) {
            interrupted++;
            unlink(("txtfiles/" + left).c_str());
        }
    }
    fileread(1);
    EXPECT_TRUE(show1[19].time == 1020 || show1[19].time == 2020);
    RecordProperty("interrupted_writes", interrupted);
}

}  // namespace
