// The game datafile's check, on the shipped file and on damaged copies of it,
// and the font's proof that it draws: a damaged datafile or font must stop
// start-up with status 2 and one line, never reach Allegro's loader or the
// screens.
#include <gtest/gtest.h>
#include "world.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Paths come from the data folder fixed at build time, not from the working directory, so the
// shipped file is found even after a fixture has changed directory.
std::string data_path(const char *name)
{
    return std::string(OVALON_DATA_DIR) + "/images/" + name;
}

// A missing or unreadable file gives an empty vector, which is why callers check empty() before
// using the bytes.
std::vector<unsigned char> slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read once on first call and kept for the whole process; each damaged case copies it, so the
// shipped bytes themselves are never edited.
const std::vector<unsigned char> &shipped()
{
    static std::vector<unsigned char> bytes = slurp(data_path("test.dat"));
    return bytes;
}

// Null means the check passed; otherwise the text names the fault, and the tests look for
// fragments of it.
const char *fault_of(const std::vector<unsigned char> &bytes)
{
    return datafile_fault(bytes.data(), bytes.size());
}

// Stores v big-endian, as the datafile keeps its numbers: 0x01020304 becomes bytes 01 02 03 04 at
// at..at+3, which must lie inside b.
void put32(std::vector<unsigned char> &b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = (unsigned char)(v >> (24 - 8 * k));
}

uint32_t get32(const std::vector<unsigned char> &b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

// Where object i's header (its kind) and data begin in the shipped file.
struct place { size_t kind, data; };
// Skips the 12-byte file header (two magic numbers and the object count), then any 12-byte
// property records plus their lengths (read at +8), to reach a 12-byte object header whose size at
// +4 leads to the next object. For object 0 with no properties, kind is 12 and data is 24. There
// is no end check, so index must name an object the shipped file holds.
place object_at(const std::vector<unsigned char> &b, int index)
{
    size_t at = 12;
    for (int i = 0;; i++) {
        while (get32(b, at) == (uint32_t)DAT_PROPERTY)
            at += 12 + get32(b, at + 8);
        place p{at, at + 12};
        if (i == index)
            return p;
        at = p.data + get32(b, at + 4);
    }
}

const std::vector<unsigned char> &shipped();

// Damaged bytes sealed again where the shipped file keeps its seal, so that a
// damage the walk should find is not caught by the seal instead.
void reseal(std::vector<unsigned char> &b)
{
    // The seal's place is found in the shipped file rather than in b, so damage that changes a
    // count or a size in b does not move where the new seal is written.
    size_t at = object_at(shipped(), OBJ_SEAL).data;
    put32(b, at, datafile_seal(b.data(), b.size(), at));
}

// A scratch folder holding the staged images, left and removed after the test.
// It lies in the test process's temporary root, since a death test's child
// stages its own copy and ends without tearing it down.
class StagedImages : public ::testing::Test {
protected:
    // dir is the scratch folder; started_in is the working directory that TearDown returns to.
    std::string dir, started_in;

    void SetUp() override
    {
        ASSERT_FALSE(shipped().empty()) << "images/test.dat missing: build the assets target";
        // A failed ASSERT here skips the test body, so no test runs without a staged copy.
        dir = world_tmpdir();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        started_in = here;
        // The paths go to the shell inside single quotes; after the chdir, the relative
        // "images/..." paths that start-up opens point at the staged copy, and the real files stay
        // untouched.
        std::string copy = "cp -r '" + std::string(OVALON_DATA_DIR) + "/images' '" + dir + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        // started_in stays empty when SetUp stopped before getcwd; the process leaves the folder
        // before it is removed.
        if (!started_in.empty() && chdir(started_in.c_str()) != 0)
            perror("chdir");
        // FTW_DEPTH visits a folder's files before the folder itself, so remove meets each folder
        // when it is empty; FTW_PHYS does not follow symbolic links; 16 caps the descriptors nftw
        // keeps open.
        nftw(dir.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }
    void write(const char *path, const std::vector<unsigned char> &bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }
};

}  // namespace

TEST(DatafileCheck, PassesTheShippedDatafile)
{
    ASSERT_FALSE(shipped().empty()) << "images/test.dat missing: build the assets target";
    // On failure the fault text is printed, which shows what the check refused in the shipped
    // file.
    EXPECT_EQ(fault_of(shipped()), nullptr) << fault_of(shipped());
}

TEST(DatafileCheck, NamesTheFaultOfEachDamagedHeader)
{
    ASSERT_FALSE(shipped().empty());
    // Header offsets of two objects in the shipped file; each damage is applied at a fixed
    // distance from one of them.
    size_t menu = object_at(shipped(), OBJ_MENU).kind;
    size_t catch_sound = object_at(shipped(), OBJ_CATCH_SOUND).kind;
    struct damage {
        const char *what;
        // Every case receives both offsets, so one table can hold header, bitmap and sample
        // damage.
        void (*apply)(std::vector<unsigned char> &, size_t menu, size_t sound);
        const char *says;
    } cases[] = {
        {"packed magic", [](auto &b, size_t, size_t) { put32(b, 0, (uint32_t)F_PACK_MAGIC); },
         "is compressed"},
        {"no packfile magic", [](auto &b, size_t, size_t) { b[3] = 'x'; }, "not an Allegro datafile"},
        {"no datafile magic", [](auto &b, size_t, size_t) { b[7] = 'x'; }, "not an Allegro datafile"},
        {"one object more", [](auto &b, size_t, size_t) { put32(b, 8, DATAFILE_OBJECTS + 1); },
         "ends before object 33"},
        {"one object fewer", [](auto &b, size_t, size_t) { put32(b, 8, DATAFILE_OBJECTS - 1); },
         "bytes after its last object"},
        {"a huge count", [](auto &b, size_t, size_t) { put32(b, 8, 0x7fffffff); }, "ends before"},
        {"a negative count", [](auto &b, size_t, size_t) { put32(b, 8, 0x80000000u); }, "negative"},
        {"a huge property", [](auto &b, size_t, size_t) { put32(b, 20, 0x7ffffff0); },
         "a property of object 0"},
        {"a huge object size", [](auto &b, size_t m, size_t) {
             // Both sizes are set to the same value, so the sizes agree and the run past the end
             // is what gets reported.
             put32(b, m + 4, 0x7ffffff0); put32(b, m + 8, 0x7ffffff0); },
         "object 15 runs past the end"},
        {"sizes that disagree", [](auto &b, size_t m, size_t) { put32(b, m + 4, get32(b, m + 4) - 2); },
         "the two sizes of object 15 disagree"},
        {"an object compressed", [](auto &b, size_t m, size_t) { put32(b, m + 8, -get32(b, m + 8)); },
         "object 15 is compressed"},
        {"a wider bitmap", [](auto &b, size_t m, size_t) { b[m + 12 + 3]++; }, "object 15 is not a whole bitmap"},
        {"bitmap depth 12", [](auto &b, size_t m, size_t) { b[m + 12 + 1] = 12; }, "object 15 is not a whole bitmap"},
        {"a longer sample", [](auto &b, size_t, size_t s) { b[s + 12 + 7]++; }, "object 0 is not a whole sample"},
        {"a font in place of a bitmap", [](auto &b, size_t m, size_t) { put32(b, m, DAT_FONT); },
         "object 15 is of a kind"},
        {"a sample turned data", [](auto &b, size_t, size_t s) { put32(b, s, DAT_DATA); },
         "object 0 is not a sample"},
        {"a bitmap turned data", [](auto &b, size_t m, size_t) { put32(b, m, DAT_DATA); },
         "object 15 is not a bitmap"},
        {"a pixel changed", [](auto &b, size_t m, size_t) { b[m + 12 + 6 + 5000] ^= 1; }, "seal"},
    };
    for (const damage &d : cases) {
        // Each case starts from a fresh copy, so no damage carries over into the next case.
        std::vector<unsigned char> bytes = shipped();
        d.apply(bytes, menu, catch_sound);
        // Every case except the changed pixel is sealed again, so the check must find the damage
        // by walking the file; the pixel case keeps the old seal, and only the seal can catch it.
        if (strcmp(d.says, "seal") != 0)
            reseal(bytes);
        const char *why = fault_of(bytes);
        ASSERT_NE(why, nullptr) << d.what;
        // The expected texts are fragments, so a message can carry more detail around them.
        EXPECT_NE(strstr(why, d.says), nullptr) << d.what << ": " << why;
    }
}

// Nested datafiles, which the game's file never holds, are walked as well.
TEST(DatafileCheck, WalksNestedDatafiles)
{
    // Builds a one-object datafile whose object is a nested datafile: a 12-byte file header, a
    // 12-byte DAT_FILE header with both sizes equal to 4 plus the tail's length, then the nested
    // object count and inner_tail.
    auto nest = [](std::vector<unsigned char> inner_tail, uint32_t inner_count) {
        std::vector<unsigned char> b(12 + 12 + 4 + inner_tail.size());
        put32(b, 0, (uint32_t)F_NOPACK_MAGIC);
        put32(b, 4, (uint32_t)DAT_MAGIC);
        put32(b, 8, 1);
        put32(b, 12, (uint32_t)DAT_FILE);
        uint32_t size = 4 + (uint32_t)inner_tail.size();
        put32(b, 16, size);
        put32(b, 20, size);
        put32(b, 24, inner_count);
        std::copy(inner_tail.begin(), inner_tail.end(), b.begin() + 28);
        return b;
    };
    // A DAT_DATA object of one zero byte, with both sizes set to 1.
    std::vector<unsigned char> data_object(12 + 1);
    put32(data_object, 0, (uint32_t)DAT_DATA);
    put32(data_object, 4, 1);
    put32(data_object, 8, 1);
    // With count 1 the nested file passes, so the fault is the outer file's single object; with
    // count 2 the bytes run out before nested object 1; with count 0 the data object is left over
    // inside object 0.
    EXPECT_STREQ(fault_of(nest(data_object, 1)), "holds fewer than 33 objects");
    EXPECT_STREQ(fault_of(nest(data_object, 2)), "ends before object 1");
    EXPECT_STREQ(fault_of(nest(data_object, 0)), "object 0 holds bytes after its last object");
    // A datafile nested in itself over and over ends at a bound.
    std::vector<unsigned char> deep = data_object;
    for (int level = 0; level < 20; level++) {
        std::vector<unsigned char> b = nest(deep, 1);
        // Dropping the 12-byte file header leaves an object header followed by its nested data, so
        // each round adds one level; after 20 rounds, nest wraps a 21st.
        deep.assign(b.begin() + 12, b.end());
    }
    EXPECT_NE(strstr(fault_of(nest(deep, 1)), "too deep"), nullptr);
}

// 100 cuts and 100 single-byte changes spread over the whole file: each is
// refused, and none makes the check read outside the bytes (the sanitizer
// build runs this too).
TEST(DatafileCheck, RefusesEveryCutAndEveryChangedByte)
{
    const std::vector<unsigned char> &whole = shipped();
    ASSERT_FALSE(whole.empty());
    // A fixed seed gives the same cuts and changes on every run, so the streamed positions
    // reproduce a failure.
    std::mt19937 random(11);
    int refused = 0;
    for (int i = 0; i < 100; i++) {
        // Cuts range from 0 to size-1, so each one removes at least the last byte; a cut of 0
        // gives an empty vector.
        size_t cut = std::uniform_int_distribution<size_t>(0, whole.size() - 1)(random);
        std::vector<unsigned char> bytes(whole.begin(), whole.begin() + cut);
        refused += fault_of(bytes) != nullptr;
        EXPECT_NE(fault_of(bytes), nullptr) << "cut at " << cut;
    }
    for (int i = 0; i < 100; i++) {
        std::vector<unsigned char> bytes = whole;
        size_t at = std::uniform_int_distribution<size_t>(0, whole.size() - 1)(random);
        // XOR with a value from 1 to 255 always changes the byte.
        bytes[at] ^= (unsigned char)std::uniform_int_distribution<int>(1, 255)(random);
        refused += fault_of(bytes) != nullptr;
        EXPECT_NE(fault_of(bytes), nullptr) << "byte " << at << " changed";
    }
    // The total reaches 200 only when every cut and every change was refused.
    EXPECT_EQ(refused, 200);
}

// Allegro's loader itself crashed on cut files; start-up must stop before it.
TEST_F(StagedImages, StartUpStopsWithOneLineOnACutDatafile)
{
    // In the threadsafe style each death-test child runs the test binary again, so it repeats
    // SetUp and stages its own copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    world_init();
    // The cuts run from inside the 12-byte file header to one byte short of the end.
    for (size_t cut : {(size_t)7, (size_t)30, (size_t)1000, shipped().size() / 2, shipped().size() - 1}) {
        write("images/test.dat", std::vector<unsigned char>(shipped().begin(), shipped().begin() + cut));
        // The anchored pattern requires exit status 2 and exactly one line on stderr: the prefix,
        // the path, then any reason.
        EXPECT_EXIT(load_game_datafile("images/test.dat"), testing::ExitedWithCode(2),
                    "^kestrum-ovalon: cannot start: images/test.dat: [^\n]*\n$")
            << "cut at " << cut;
    }
}

TEST_F(StagedImages, StartUpRefusesAFontCutToHalfItsLength)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    world_init();
    // Reads the staged copy, because SetUp changed into the scratch folder.
    std::vector<unsigned char> font = slurp("images/ActionIs.ttf");
    ASSERT_FALSE(font.empty());
    font.resize(font.size() / 2);
    write("images/ActionIs.ttf", font);
    // The whole start-up load must stop at the font, with the same one-line form as a damaged
    // datafile.
    EXPECT_EXIT(loader(), testing::ExitedWithCode(2),
                "^kestrum-ovalon: cannot start: images/ActionIs.ttf: [^\n]*\n$");
}
