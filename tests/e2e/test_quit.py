"""Ending the game from outside: SIGINT, SIGTERM and SIGHUP on the opening scene, the
menu and the play field, and the window manager's close message, each end the game
with status 1, a quiet terminal and the best-times table as it was. A signal the game
was started with ignored stays ignored."""

import ctypes
import os
import signal

import harness
from harness import check

TABLE = b"ANN\t10\nBOB\t20\n"


def staged_with_table():
    workdir = harness.stage()
    with open(os.path.join(workdir, "txtfiles", "ovalon1.txt"), "wb") as f:
        f.write(TABLE)
    return workdir


def ends_cleanly(game, what):
    rc = game.wait_exit(20)
    check(rc == 1, "%s: exit status %s, want 1 (%r)" % (what, rc, game.stderr()))
    check(game.stderr() == "", "%s: the terminal says %r" % (what, game.stderr()))
    folder = os.path.join(game.workdir, "txtfiles")
    check(sorted(os.listdir(folder)) == ["ovalon1.txt"],
          "%s: txtfiles holds %r" % (what, os.listdir(folder)))
    with open(os.path.join(folder, "ovalon1.txt"), "rb") as f:
        check(f.read() == TABLE, "%s: the table changed" % what)


def go_to(game, where):
    if where in ("menu", "level"):
        harness.end_intro(game)
    if where == "level":
        game.key("Return")


def signals_end_the_game():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for where in ("opening scene", "menu", "level"):
            with harness.start(staged_with_table()) as game:
                game.wait_window()
                go_to(game, where)
                game.proc.send_signal(sig)
                ends_cleanly(game, "%s on the %s" % (sig.name, where))


def ignored_at(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigIgn:"):
                return int(line.split()[1], 16)
    return 0


def inherited_ignore_stays():
    old = {s: signal.signal(s, signal.SIG_IGN) for s in (signal.SIGINT, signal.SIGHUP)}
    try:
        game = harness.start(staged_with_table())
    finally:
        for s, handler in old.items():
            signal.signal(s, handler)
    with game:
        game.wait_window()
        mask = ignored_at(game.proc.pid)
        for s in (signal.SIGINT, signal.SIGHUP):
            check(mask & (1 << (s - 1)), "%s is no longer ignored" % s.name)
        check(not mask & (1 << (signal.SIGTERM - 1)), "SIGTERM is ignored")
        game.proc.send_signal(signal.SIGINT)
        game.proc.send_signal(signal.SIGHUP)
        harness.end_intro(game)
        game.screenshot("quit-ignored-signals")
        check(game.proc.poll() is None, "an ignored signal ended the game (%s: %r)"
              % (game.proc.returncode, game.stderr()))
        game.proc.send_signal(signal.SIGTERM)
        ends_cleanly(game, "SIGTERM after ignored ones")


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def send_close(display, window):
    """What a window manager sends when the player closes the window."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    check(d, "cannot open the display %s" % display)
    event = ClientMessage(type=33, send_event=1, display=d, window=window, format=32)
    event.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    event.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(d, window, 0, 0, ctypes.byref(event))
    x.XFlush(d)
    x.XCloseDisplay(d)


def close_button_ends_the_game():
    for where in ("opening scene", "menu", "level"):
        with harness.start(staged_with_table()) as game:
            window = int(game.wait_window())
            go_to(game, where)
            send_close(game.display, window)
            ends_cleanly(game, "the close button on the %s" % where)


if __name__ == "__main__":
    inherited_ignore_stays()
    close_button_ends_the_game()
    signals_end_the_game()
