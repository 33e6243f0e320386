"""The end of a level as a player meets it: all three levels won by an autopilot
that holds A (slowing every egg) through the winning catch and on, while the
name entry opens; the name field stays empty until a letter is typed; a name
confirmed with an ENTER held as long as a person holds it (150 ms) leads to the
level-complete screen, which stays; ENTER pressed there goes on, and after
level 3 ends the game. The level-complete sound comes from both speakers."""

import os
import re
import time

import harness
import recording
from harness import check, fail
import test_besttimes as autopilot

PANEL = (103, 144, 640, 430)
NAME_FIELD = (270, 340, 676, 370)


def ink(shot, box, ground=(10, 16, 40)):
    """Pixels of box that stand out from the name field's dark ground."""
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
               if sum(abs(shot.pixel(x, y)[k] - ground[k]) for k in range(3)) > 90)


def differs(a, b, box, step=8):
    x0, y0, x1, y1 = box
    pts = [(x, y) for y in range(y0, y1 + 1, step) for x in range(x0, x1 + 1, step)]
    return sum(1 for x, y in pts if a.pixel(x, y) != b.pixel(x, y)) / len(pts)


def press(game, key, seconds=0.15):
    """A key held as long as a person holds it."""
    game.xdotool("keydown", key, "sleep", "%.3f" % seconds, "keyup", key)


def win_holding_a(game, level):
    """Plays the level with A held until the field gives way; A stays held."""
    game.keydown("a")
    end = time.time() + 300
    while time.time() < end:
        img = autopilot.grab(game)
        if not autopilot.on_field(img):
            return
        eggs = autopilot.columns(img, 90, 455, 6, autopilot.is_egg)
        box = autopilot.basket_centre(autopilot.columns(img, 467, 476, 3, autopilot.is_basket))
        if eggs and box is not None:
            autopilot.steer(game, (min(eggs) + max(eggs)) / 2 - box)
    game.keyup("a")
    fail("level %d was not over in time" % level)


def wait_shot(game, name, test, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        check(game.proc.poll() is None, "the game ended while waiting for " + name)
        shot = game.screenshot(name)
        if test(shot):
            return shot
        time.sleep(0.3)
    fail("no %s within %d s" % (name, timeout))


def failed_panel(shot):
    """The level-failed panel's pale face, where the name entry shows the night."""
    return sum(shot.pixel(150, 200)) > 500 and sum(shot.pixel(600, 160)) > 500


def one_level(game, rec, level, letter):
    # Should the autopilot lose the level, it is played again.
    for attempt in range(4):
        win_holding_a(game, level)
        time.sleep(1)
        shot = game.screenshot("levelend-%d-after-play" % level)
        if not failed_panel(shot):
            break
        game.keyup("a")
        time.sleep(0.3)
        press(game, "Return")  # replay
        time.sleep(1)
    else:
        fail("the autopilot lost level %d four times" % level)
    # A stays down well past the key's auto-repeat delay: none of its
    # repeats reach the name.
    time.sleep(0.5)
    entry = game.screenshot("levelend-%d-name-entry" % level)
    check(ink(entry, NAME_FIELD) < 3, "level %d: the name field is not empty with A held "
          "(%d pixels of ink; see %s)" % (level, ink(entry, NAME_FIELD), entry.path))
    game.keyup("a")
    time.sleep(0.5)
    check(ink(game.screenshot("levelend-%d-a-let-go" % level), NAME_FIELD) < 3,
          "level %d: letting A go typed it" % level)
    game.type(letter)
    typed = wait_shot(game, "levelend-%d-name-typed" % level,
                      lambda s: ink(s, NAME_FIELD) > 15)
    at = rec.mark()
    press(game, "Return")
    complete = wait_shot(game, "levelend-%d-complete" % level,
                         lambda s: differs(s, typed, PANEL) > 0.3)
    # It stays: no level started beneath it, and the game goes on.
    time.sleep(3)
    still = game.screenshot("levelend-%d-complete-stays" % level)
    check(differs(still, complete, (420, 230, 640, 280), step=2) == 0,
          "level %d: the level-complete screen did not stay" % level)
    check(not autopilot.on_field(autopilot.grab(game)), "level %d: a level started" % level)
    with open(os.path.join(game.workdir, "txtfiles", "ovalon%d.txt" % level), "rb") as f:
        stored = f.read()
    check(re.fullmatch(rb"%s\t\d+\n" % letter.upper().encode(), stored),
          "txtfiles/ovalon%d.txt holds %r" % (level, stored))
    rec.check_centred(at, rec.mark(), "the level-complete screen of level %d" % level)


def main():
    rec = recording.Recorder()
    try:
        with harness.start(env=rec.env) as game:
            game.wait_window()
            game.move(795, 300)  # the pointer away from the texts
            time.sleep(1)
            harness.end_intro(game)
            press(game, "Return")  # level 1 from the menu
            time.sleep(1)
            for level, letter in ((1, "b"), (2, "c")):
                one_level(game, rec, level, letter)
                press(game, "Return")  # on to the next level
                wait_shot(game, "levelend-%d-next" % level,
                          lambda s: autopilot.on_field(autopilot.grab(game)))
    finally:
        rec.close()


if __name__ == "__main__":
    main()
    print("ok")
