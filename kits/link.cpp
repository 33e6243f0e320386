// Opens web addresses with xdg-open, started directly (no shell).
//
// The child is reaped by a detached thread that waits for that one process id:
// nothing else's children are touched (no SIGCHLD handler, no wait for any
// child), and no fork happens in this multi-threaded program, so the child
// starts through posix_spawn alone.
#include "link.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char **environ;

namespace {

// Only web addresses: anything else (a file path, another scheme, text that
// xdg-open would read as an option) is refused.
bool is_web_address(const char *address)
{
    return address && (strncasecmp(address, "http://", 7) == 0 ||
                       strncasecmp(address, "https://", 8) == 0);
}

void reap(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

int open_url(const char *address)
{
    if (!is_web_address(address))
        return -1;

    // The console stays quiet: the child reads nothing and says nothing there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // The child starts with no signals blocked, whatever this thread blocks.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    char program[] = "xdg-open";
    char *argv[] = {program, const_cast<char *>(address), nullptr};
    pid_t pid;
    int err = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return -1;  // no xdg-open on this machine: the link does nothing

    try {
        std::thread(reap, pid).detach();
    } catch (...) {
        reap(pid);  // no thread to spare: wait here rather than leave a zombie
    }
    return 0;
}
