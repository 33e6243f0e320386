"""The game as it is installed: cmake --install into a folder, the launcher started
on a virtual X server with the environment a player's desktop gives it, and the
menu told by its picture.

Environment, set by ctest: OVALON_BUILD_DIR (the build to install),
CMAKE_COMMAND, and what harness reads.
"""

import os
import subprocess
import tempfile
import time

import harness
from harness import check, fail

BUILD_DIR = os.environ.get("OVALON_BUILD_DIR", "")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")


def install(destdir, prefix="/usr"):
    """Installs the build under destdir as if into prefix; returns destdir + prefix."""
    check(os.path.isdir(BUILD_DIR), "OVALON_BUILD_DIR is not the build folder")
    out = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                         env=dict(os.environ, DESTDIR=destdir), capture_output=True, text=True)
    check(out.returncode == 0, "cmake --install failed: %s" % (out.stdout + out.stderr))
    return destdir + prefix


def picture(path):
    """A PNG file as a harness.Shot, for comparing with the window."""
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return harness.Shot(path, 800, 600, rgb)


MENU = None


def shows_menu(shot):
    """The window holds the menu's picture, but for the pointer on it."""
    global MENU
    MENU = MENU or picture(os.path.join(BUILD_DIR, "assets", "png", "menu.png"))
    total = alike = 0
    for y in range(0, 600, 6):
        for x in range(0, 800, 6):
            total += 1
            a, b = shot.pixel(x, y), MENU.pixel(x, y)
            # The window is 16-bit: each channel is off by up to 8.
            alike += all(abs(a[k] - b[k]) <= 12 for k in range(3))
    return alike > 0.97 * total


def start(command, env, cwd=None):
    """Starts command (a list) with exactly env and a new Xvfb as its display."""
    logdir = tempfile.mkdtemp(prefix="ovalon-launch-")
    xvfb, display = harness.start_xvfb()
    log_path = os.path.join(logdir, "stderr.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(command, env=dict(env, DISPLAY=display), cwd=cwd,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    return harness.Game(logdir, display, xvfb, proc, log_path)


def to_menu(game, name, timeout=120):
    """Ends the opening scene with a key, again until the menu's picture shows;
    returns the screenshot of the menu."""
    game.wait_window(timeout)
    end = time.time() + timeout
    while time.time() < end:
        check(game.proc.poll() is None, "the game ended before its menu: status %s: %s"
              % (game.proc.returncode, game.stderr()))
        game.key("space")
        game.move(795, 595)  # the pointer out of the picture's way
        shot = game.screenshot(name)
        if shows_menu(shot):
            return shot
        time.sleep(0.3)
    fail("no menu within %d s (see %s)" % (timeout, game.screenshot(name + "-timeout").path))


def quit_from_menu(game):
    """ESC on the menu, held until the game has ended; the exit status must be 1."""
    game.keydown("Escape")
    try:
        rc = game.wait_exit(60)
    finally:
        game.keyup("Escape")
    check(rc == 1, "ESC on the menu: exit status %s, want 1 (%s)" % (rc, game.stderr()))
