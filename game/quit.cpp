// Ending the game on SIGINT, SIGTERM, SIGHUP or the window's close button.
//
// Allegro's own handlers shut the library down inside the signal, often
// while the interrupted thread holds the display's lock or draws on the
// screen being closed: the game then hangs or crashes. Here a signal or the
// close button only wakes a thread of the game's own, which waits until no
// best-times table is being written and ends the process at once with
// status 1, as the menu's Exit does, without running anything the drawing
// thread could be in the middle of. A signal that the game was started with
// ignored (a game started with & from a script) stays ignored.
#include "game.h"

#include <csignal>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

const int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};

const int QUIT_SIGNALS = sizeof quit_signals / sizeof quit_signals[0];
bool ignored_at_start[QUIT_SIGNALS];

sem_t quit_asked;

void on_signal(int)
{
    sem_post(&quit_asked);  // safe inside a signal handler
}

void on_close_button()
{
    sem_post(&quit_asked);
}

void *end_when_asked(void *)
{
    while (sem_wait(&quit_asked) != 0) {
    }
    table_lock.lock();
    _exit(1);
}

}  // namespace

void note_ignored_signals()
{
    for (int i = 0; i < QUIT_SIGNALS; i++) {
        struct sigaction now;
        ignored_at_start[i] = sigaction(quit_signals[i], nullptr, &now) == 0 &&
                              now.sa_handler == SIG_IGN;
    }
}

void install_quit_handlers()
{
    sem_init(&quit_asked, 0, 0);
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, end_when_asked, nullptr) == 0)
        pthread_detach(watcher);
    for (int i = 0; i < QUIT_SIGNALS; i++) {
        struct sigaction act = {};
        act.sa_handler = ignored_at_start[i] ? SIG_IGN : on_signal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        sigaction(quit_signals[i], &act, nullptr);
    }
    set_close_button_callback(on_close_button);
}
