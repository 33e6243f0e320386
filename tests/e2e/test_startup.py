"""Start-up as a player meets it: the titled window, a quiet terminal, and a clear
error with status 2 when the window or an asset cannot be had."""

import os
import shutil
import subprocess
import tempfile

import harness
from harness import check


def window_and_quiet_terminal():
    with harness.start() as game:
        game.wait_window()
        check(game.title() == harness.TITLE, "window title is %r" % game.title())
        # The opening scene plays; sound probing is done before it draws.
        game.screenshot_until("startup-intro", lambda shot: shot.count((0, 0, 0)) < 800 * 600)
        check(game.stderr() == "", "the terminal is not quiet: %r" % game.stderr())


def failure(workdir, what, display=True):
    with harness.start(workdir, display=display) as game:
        rc = game.wait_exit()
        out = game.stderr()
        check(rc == 2, "%s: exit status %s, want 2 (%r; threads %s)"
              % (what, rc, out, game.threads() if rc is None else "ended"))
        lines = out.strip().splitlines()
        check(len(lines) == 1, "%s: want one line, got %r" % (what, out))
        return lines[0]


def datafile_of(count):
    """A datafile of `count` plain data objects, made with Allegro's own dat tool."""
    folder = tempfile.mkdtemp(prefix="ovalon-dat-")
    try:
        out = os.path.join(folder, "test.dat")
        for i in range(count):
            piece = os.path.join(folder, "piece%02d" % i)
            with open(piece, "wb") as f:
                f.write(b"x")
            subprocess.run(["dat", "-a", "-t", "DATA", out, piece], check=True,
                           stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def wrong_datafiles():
    for count, says in ((5, "fewer than 33"), (33, "object 0 is not a sample")):
        line = failure(harness.stage(replace={"images/test.dat": datafile_of(count)}),
                       "datafile of %d objects" % count)
        check("images/test.dat" in line and says in line,
              "a datafile of %d data objects: %r" % (count, line))


def missing_and_broken_assets():
    gif = b"GIF89a\x10\x00\x10\x00\x80\x00\x00"  # a header cut short
    cases = [
        ("images/duck2.gif", dict(remove=["images/duck2.gif"])),
        ("images/win.gif", dict(replace={"images/win.gif": gif})),
        ("images/ActionIs.ttf", dict(replace={"images/ActionIs.ttf": b"not a font"})),
        ("images/test.dat", dict(remove=["images/test.dat"])),
        ("images/test.dat", dict(replace={"images/test.dat": b""})),
        ("images/i1.gif", dict(remove=["images/i1.gif"])),
        ("sounds/storm.wav", dict(replace={"sounds/storm.wav": b"RIFF"})),
    ]
    for name, how in cases:
        line = failure(harness.stage(**how), name)
        check(name in line, "the error does not name %s: %r" % (name, line))


def no_display():
    line = failure(harness.stage(), "no display", display=False)
    check("display" in line.lower(), "the error does not mention the display: %r" % line)


if __name__ == "__main__":
    no_display()
    missing_and_broken_assets()
    wrong_datafiles()
    window_and_quiet_terminal()
    print("ok")
