"""Damaged files at start-up through the real binary: a sample of cut and changed
copies of the shipped datafile, and a font cut to half its length, each stop the game
with status 2 and one line naming the file. (The unit tests run 200 damaged datafiles
through the check itself.)"""

import os
import random

import harness
from harness import check


def stops_with_one_line(path, data, what):
    with harness.start(harness.stage(replace={path: data})) as game:
        rc = game.wait_exit()
        out = game.stderr()
        check(rc == 2, "%s: exit status %s, want 2 (%r)" % (what, rc, out))
        lines = out.strip().splitlines()
        check(len(lines) == 1 and path in lines[0], "%s: want one line naming %s, got %r"
              % (what, path, out))


def damaged_datafiles():
    with open(os.path.join(harness.DATA_DIR, "images", "test.dat"), "rb") as f:
        whole = f.read()
    rng = random.Random(11)
    for cut in [7, 30] + [rng.randrange(len(whole)) for _ in range(3)]:
        stops_with_one_line("images/test.dat", whole[:cut], "test.dat cut at %d" % cut)
    for _ in range(4):
        at = rng.randrange(len(whole))
        changed = bytearray(whole)
        changed[at] ^= rng.randrange(1, 256)
        stops_with_one_line("images/test.dat", bytes(changed), "test.dat byte %d changed" % at)


def half_font():
    with open(os.path.join(harness.DATA_DIR, "images", "ActionIs.ttf"), "rb") as f:
        font = f.read()
    stops_with_one_line("images/ActionIs.ttf", font[:len(font) // 2], "the font cut in half")


if __name__ == "__main__":
    damaged_datafiles()
    half_font()
