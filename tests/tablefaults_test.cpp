// Best-times files a player's machine can hold that are not plain tables:
// unreadable ones, devices, FIFOs, links, huge files, read-only files, a
// missing folder, and names cut inside a UTF-8 character. Real files in a
// temporary folder; stderr taken as the player's terminal would show it.
#include <gtest/gtest.h>
#include "world.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string slurp(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spill(const char *path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int lines_in(const std::string &text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

const char TABLE[] = "ANN\t10\nBOB\t20\n";

void one_new_row()
{
    for (record &r : show1)
        r = record{};
    show1[0] = record{"ZED", 5};
}

// A won level's reads and write, as win_inf makes them, with what it says on
// stderr.
std::string won_level()
{
    testing::internal::CaptureStderr();
    fileread(1);
    one_new_row();
    filewrite(1);
    return testing::internal::GetCapturedStderr();
}

// A fresh folder with an empty txtfiles/, the test working inside it.
class TableFiles : public ::testing::Test {
protected:
    std::string dir, started_in;
    const char *file = "txtfiles/ovalon1.txt";

    void SetUp() override
    {
        char tmpl[] = "/tmp/ovalon-tables-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        chmod(tmpl, 0777);  // for the run as an unprivileged user
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        started_in = here;
        ASSERT_EQ(chdir(tmpl), 0);
        ASSERT_EQ(mkdir("txtfiles", 0777), 0);
        chmod("txtfiles", 0777);
    }
    void TearDown() override
    {
        if (chdir(started_in.c_str()) != 0)
            perror("chdir");
        nftw(dir.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }
};

// Runs f as an unprivileged user in a child process (root reads any file);
// f's result is the child's status.
int as_nobody(int (*f)())
{
    pid_t pid = fork();
    if (pid == 0) {
        struct passwd *nobody = getpwnam("nobody");
        if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(99);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace

// None of these may block, read for ever or be written over; the level's
// table reads empty and one line on stderr says why.
TEST_F(TableFiles, ATableThatCannotBeReadIsNeverWrittenOver)
{
    struct unreadable {
        const char *what;
        void (*make)(const char *file);
        bool (*intact)(const char *file);
    } cases[] = {
        {"a folder", [](const char *f) { mkdir(f, 0777); },
         [](const char *f) { struct stat st; return stat(f, &st) == 0 && S_ISDIR(st.st_mode); }},
        {"a FIFO", [](const char *f) { mkfifo(f, 0666); },
         [](const char *f) { struct stat st; return lstat(f, &st) == 0 && S_ISFIFO(st.st_mode); }},
        {"a link to /dev/zero", [](const char *f) { (void)symlink("/dev/zero", f); },
         [](const char *f) { char to[32] = {}; return readlink(f, to, sizeof to - 1) > 0 && !strcmp(to, "/dev/zero"); }},
        {"a link to a FIFO", [](const char *f) { mkfifo("fifo", 0666); (void)symlink("../fifo", f); },
         [](const char *f) { struct stat st; return lstat(f, &st) == 0 && S_ISLNK(st.st_mode) &&
                                                    stat(f, &st) == 0 && S_ISFIFO(st.st_mode); }},
    };
    for (const unreadable &u : cases) {
        u.make(file);
        std::string said = won_level();
        EXPECT_TRUE(u.intact(file)) << u.what << " was written over";
        EXPECT_EQ(lines_in(said), 1) << u.what << ": " << said;
        EXPECT_NE(said.find(file), std::string::npos) << u.what << ": " << said;
        EXPECT_NE(said.find("cannot be read"), std::string::npos) << u.what << ": " << said;
        // The best-times screens read it on every pass: no more lines.
        testing::internal::CaptureStderr();
        EXPECT_EQ(open_table(1), nullptr) << u.what;
        fileread(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << u.what;
        EXPECT_EQ(show1[0].time, 0) << u.what;
        remove(file);
        remove("fifo");
        fileread(1);  // a read that goes well: the next fault is said again
        remove(file);
    }
}

TEST_F(TableFiles, ATableWithoutReadPermissionKeepsItsRows)
{
    spill(file, TABLE);
    chmod(file, 0200);
    int status = as_nobody([]() {
        std::string said = won_level();
        return said.find("txtfiles/ovalon1.txt") != std::string::npos &&
                       said.find("cannot be read") != std::string::npos && lines_in(said) == 1
                   ? 0 : 1;
    });
    ASSERT_NE(status, 99) << "no unprivileged user to run as";
    EXPECT_EQ(status, 0) << "the terminal did not say once that the table cannot be read";
    EXPECT_EQ(slurp(file), TABLE);
}

// A huge file, a huge line and a table padded past the bound cost one bound's
// read; a line the bound cuts through is not taken as a row.
TEST_F(TableFiles, ReadsAtMostWhatATableCanHold)
{
    struct big {
        const char *what;
        std::string head;   // the file's first bytes
        off_t length;       // the file's length, the rest left as holes
        int rows;           // rows read
    } cases[] = {
        {"2 GB after two rows", TABLE, (off_t)2 << 30, 2},
        {"one line of 50 MB", std::string(50 << 20, 'X'), 50 << 20, 0},
        {"a row cut by the bound", std::string(TABLE_BYTES - 5, '\n') + "CUT\t12345\n", 0, 0},
    };
    for (const big &b : cases) {
        spill(file, b.head);
        if (b.length) {
            ASSERT_EQ(truncate(file, b.length), 0);
        }
        fileread(1);
        int rows = 0;
        for (const record &r : show1)
            rows += r.time != 0;
        EXPECT_EQ(rows, b.rows) << b.what;
        remove(file);
    }
}

TEST_F(TableFiles, AFailedSaveSaysSoOnceNamingTheFile)
{
    struct failure {
        const char *what;
        void (*make)(const char *file);
        const char *says;
    } cases[] = {
        {"no folder txtfiles", [](const char *) { rmdir("txtfiles"); }, "No such file"},
        {"a read-only file", [](const char *f) { spill(f, TABLE); chmod(f, 0444); }, "read-only"},
        {"a link to a read-only file",
         [](const char *f) { spill("kept.txt", TABLE); chmod("kept.txt", 0444); (void)symlink("../kept.txt", f); },
         "read-only"},
    };
    for (const failure &c : cases) {
        c.make(file);
        std::string said = won_level();
        EXPECT_EQ(lines_in(said), 1) << c.what << ": " << said;
        EXPECT_NE(said.find("cannot save the best times to txtfiles/ovalon1.txt"), std::string::npos)
            << c.what << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        if (access("kept.txt", F_OK) == 0) {
            EXPECT_EQ(slurp("kept.txt"), TABLE) << c.what;
        } else if (access(file, F_OK) == 0) {
            EXPECT_EQ(slurp(file), TABLE) << c.what;
        }
        remove(file);
        remove("kept.txt");
        mkdir("txtfiles", 0777);
    }
}

TEST_F(TableFiles, AReadOnlyFolderFailsTheSaveAndKeepsTheTable)
{
    spill(file, TABLE);
    chmod("txtfiles", 0555);
    int status = as_nobody([]() {
        std::string said = won_level();
        return said.find("cannot save the best times to txtfiles/ovalon1.txt") != std::string::npos &&
                       lines_in(said) == 1 ? 0 : 1;
    });
    chmod("txtfiles", 0777);
    ASSERT_NE(status, 99) << "no unprivileged user to run as";
    EXPECT_EQ(status, 0) << "the failed save was not said once";
    EXPECT_EQ(slurp(file), TABLE);
}

// A link stays a link and its target gets the new table, written beside it;
// nothing is left behind in either folder.
TEST_F(TableFiles, ATableThatIsALinkIsWrittenThroughTheLink)
{
    mkdir("elsewhere", 0777);
    spill("elsewhere/mine.txt", TABLE);
    chmod("elsewhere/mine.txt", 0640);
    ASSERT_EQ(symlink("../elsewhere/mine.txt", file), 0);
    EXPECT_EQ(won_level(), "");
    struct stat st;
    ASSERT_EQ(lstat(file, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp("elsewhere/mine.txt"), "ZED\t5\n");
    ASSERT_EQ(stat("elsewhere/mine.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for (const char *folder : {"elsewhere", "txtfiles"}) {
        std::string list = "ls -A " + std::string(folder) + " | wc -l > count";
        ASSERT_EQ(system(list.c_str()), 0);
        entries += std::stoi(slurp("count"));
    }
    EXPECT_EQ(entries, 2) << "a temporary file stayed behind";
}

// A name longer than the field is cut at a character boundary, never inside
// a UTF-8 character; a name that fits is kept whole.
TEST(TableNames, ANameReadFromAFileIsCutAtACharacterBoundary)
{
    struct cut {
        std::string written, kept;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRS"},
        {"\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9", "\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9"},
        {"A\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9X", "A\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9"},
        {"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac", "\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"},
        {"A\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac", "A\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"},
        {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", "\U0001F600\U0001F600\U0001F600\U0001F600"},
        {"ABCD\U0001F600\U0001F600\U0001F600\U0001F600", "ABCD\U0001F600\U0001F600\U0001F600"},
    };
    for (const cut &c : cases) {
        std::string line = c.written + "\t42\n";
        FILE *f = fmemopen((void *)line.data(), line.size(), "r");
        ASSERT_NE(f, nullptr);
        record row{};
        read_row(f, row);
        fclose(f);
        EXPECT_EQ(std::string(row.name), c.kept) << c.written;
        EXPECT_EQ(row.time, 42) << c.written;
    }
}
