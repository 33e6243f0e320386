// The link opener starting a stand-in xdg-open found on PATH.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "link.h"
#include "world.h"

namespace {

// Children of this process that have ended but not been reaped.
int zombie_children()
{
    // Walks every /proc entry; entries that are not processes have no readable stat file, so
    // getline fails and they are skipped.
    int zombies = 0;
    DIR *proc = opendir("/proc");
    while (dirent *e = readdir(proc)) {
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        if (!std::getline(in, stat))
            continue;
        // The command name sits in parentheses and may itself hold blanks or ')', so parsing
        // starts after the last ')': for "812 (xdg-open) Z 700 ..." the stream reads state 'Z' and
        // ppid 700.
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        char state;
        int ppid;
        // Only zombies whose parent is this test process count, such as an ended xdg-open that
        // nobody has waited for.
        if (rest >> state >> ppid && ppid == getpid() && state == 'Z')
            zombies++;
    }
    closedir(proc);
    return zombies;
}

// A file that cannot be opened yields an empty string, which calls() reads as no finished run.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A PATH holding only a stand-in xdg-open (or nothing), for one test.
class Link : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = world_tmpdir();
        log = dir + "/calls.log";
        const char *p = getenv("PATH");
        // An unset PATH is kept as an empty string, so TearDown sets PATH to an empty value.
        old_path = p ? p : "";
    }
    void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

    void stand_in()
    {
        // The fds are read in a command substitution before the block's redirection, so they show
        // where the opener pointed them rather than the log. Each argument is bracketed so that
        // split or trimmed arguments show, and "done" marks a finished run.
        std::string script = dir + "/xdg-open";
        std::ofstream(script)
            << "#!/bin/sh\n"
               "fds=$(for fd in 0 1 2; do echo \"fd$fd $(/usr/bin/readlink /proc/$$/fd/$fd)\"; done)\n"
               "{ echo \"argc $#\"\n"
               "  for a in \"$@\"; do echo \"arg [$a]\"; done\n"
               "  echo \"$fds\"\n"
               "  echo done; } >> '" << log << "'\n"
               "echo noise; echo more noise >&2\n";
        chmod(script.c_str(), 0755);
        setenv("PATH", dir.c_str(), 1);
    }

    // The log once the stand-in has finished `runs` times (or after half a minute).
    std::string calls(int runs)
    {
        auto finished = [&] {
            std::string s = slurp(log);
            int n = 0;
            for (size_t at = s.find("done\n"); at != std::string::npos; at = s.find("done\n", at + 1))
                n++;
            return n >= runs;
        };
        // 3000 tries of 10 ms bound the wait at about 30 seconds.
        for (int i = 0; i < 3000 && !finished(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return slurp(log);
    }

    bool no_zombies()
    {
        for (int i = 0; i < 3000 && zombie_children() > 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return zombie_children() == 0;
    }

    std::string dir, log, old_path;
};

TEST_F(Link, StartsXdgOpenOnceWithTheAddressAsOneArgumentAndReapsIt)
{
    stand_in();
    // Blanks and shell syntax would split or run something under a shell.
    const char *address = "https://example.org/a b;$(touch x)&c=1";
    ASSERT_EQ(open_url(address), 0);
    std::string got = calls(1);
    // Exactly one argument, unchanged, and all three standard streams on /dev/null, so the
    // script's noise reaches nothing.
    EXPECT_EQ(got, std::string("argc 1\narg [") + address +
                       "]\nfd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\ndone\n");
    EXPECT_TRUE(no_zombies());
    EXPECT_NE(access((dir + "/x").c_str(), F_OK), 0);

    // A second call must start a second run; calls(2) waits for the second "done".
    ASSERT_EQ(open_url("http://example.org"), 0);
    EXPECT_NE(calls(2).find("argc 1\narg [http://example.org]\n"), std::string::npos);
    EXPECT_TRUE(no_zombies());
}

TEST_F(Link, AnythingButAWebAddressIsRefused)
{
    stand_in();
    const char *refused[] = {
        nullptr, "", "--help", "-https://example.org", "file:///etc/passwd",
        "example.org", "ftp://example.org", " https://example.org", "httpx://example.org",
    };
    for (const char *a : refused)
        EXPECT_EQ(open_url(a), -1) << (a ? a : "(null)");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(access(log.c_str(), F_OK), -1) << "xdg-open was started:\n" << slurp(log);
}

TEST_F(Link, MissingXdgOpenIsHarmless)
{
    setenv("PATH", dir.c_str(), 1);  // an empty folder: no xdg-open anywhere
    // With no xdg-open to run, open_url must fail with -1 and still leave no zombie behind.
    EXPECT_EQ(open_url("https://example.org"), -1);
    EXPECT_TRUE(no_zombies());
}

}  // namespace
