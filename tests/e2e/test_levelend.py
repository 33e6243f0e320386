"""The end of a level as a player meets it: levels 1 and 2 won by an autopilot
that holds A (slowing every egg) through the winning catch and on, while the
name entry opens: the name field stays empty until a letter is typed; level 3
won by one that keeps clear of the eggs the bird spoils. In each, a name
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
NAME_GROUND = (10, 16, 40)


def ink(shot, box, ground=NAME_GROUND):
    """Pixels of box that stand out from the name field's dark ground."""
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
               if sum(abs(shot.pixel(x, y)[k] - ground[k]) for k in range(3)) > 90)


def press(game, key, seconds=0.15):
    """A key held as long as a person holds it."""
    game.xdotool("keydown", key, "sleep", "%.3f" % seconds, "keyup", key)


def name_entry(shot):
    """The name entry's empty field, or the level-failed panel: a level's end."""
    return harness.near(shot.pixel(470, 343), NAME_GROUND, 16) or failed_panel(shot)


def failed_panel(shot):
    """The level-failed panel's pale face, where the name entry shows the night."""
    return sum(shot.pixel(150, 200)) > 500 and sum(shot.pixel(600, 160)) > 500


def win_holding_a(game, level):
    """Plays the level with A held until the field gives way; A stays held."""
    autopilot.follow_holding_a(game, "level %d" % level, 300)


# Level 3's bird flies along y 200..243 and spoils an egg it touches while the
# egg's top is within y 163..239; those rows are not scanned for eggs, since
# the bird's belly and eye are as pale as an egg.
BIRD_BAND = (197, 245)
EGG_HEIGHT = 36
SCAN_STEP = 6


def egg_pixels(img, like):
    """x of every pixel like() above and below the bird's band, with the top and
    bottom rows they were found in."""
    xs, rows = [], []
    for y0, y1 in ((90, BIRD_BAND[0]), (BIRD_BAND[1], 455)):
        for y in range(y0, y1 + 1, SCAN_STEP):
            row = autopilot.columns(img, y, y, 1, like)
            if row:
                rows.append(y)
            xs += row
    return xs, min(rows, default=None), max(rows, default=None)


def is_spoiled(r, g, b):
    """The spoiled egg's mouldy green, which nothing else on the field wears."""
    return g > 110 and g > r + 5 and g > b + 50


def win_level_three(game, level):
    """Follows the white eggs and keeps the basket 90 pixels from a spoiled one,
    which breaks when caught and counts as saved when it falls. An egg is slowed
    only once it has passed the bird: A goes down then and stays down, across
    looks, until a look finds no egg past the bird. It is never pressed twice in
    a row: the look after the winning catch can still show the field, with the
    caught egg past the bird, and a fresh press there would reach the name entry
    as a letter. The game stands still while the autopilot looks."""
    a_down = False
    try:
        end = time.time() + 900
        with game.stopped():
            while time.time() < end:
                img = autopilot.grab(game)
                if not autopilot.on_field(img):
                    return
                box = autopilot.basket_x(img)
                eggs, top, bottom = egg_pixels(img, autopilot.is_egg)
                spoiled, _, _ = egg_pixels(img, is_spoiled)
                delta, past_bird = 0, False
                if box is not None and spoiled:
                    centre = (min(spoiled) + max(spoiled)) / 2
                    if abs(centre - box) < 90:
                        delta = centre + 100 - box if centre < 300 else centre - 100 - box
                elif box is not None and eggs:
                    # Its lowest row seen, less its height and a scan step, is past the bird.
                    past_bird = top >= BIRD_BAND[1] and bottom - EGG_HEIGHT - SCAN_STEP >= 240
                    delta = (min(eggs) + max(eggs)) / 2 - box
                # A fast egg falls at most 16 pixels in 2 passes; one that A has
                # slowed since the last look falls 16 in 8.
                slowed = a_down and past_bird
                if past_bird != a_down:
                    (game.keydown if past_bird else game.keyup)("a")
                    a_down = past_bird
                autopilot.play_steering(game, delta, 8 if slowed else 2)
        fail("level %d was not over in time" % level)
    finally:
        if a_down:
            game.keyup("a")


def play_to_the_end(game, level, play):
    """Plays the level until it is won; should the autopilot lose it, the
    level-failed screen's ENTER plays it again. A held by play() stays held."""
    for attempt in range(4):
        play(game, level)
        shot = game.steady_screenshot("levelend-%d-after-play" % level, PANEL)
        check(name_entry(shot), "level %d: neither the name entry nor the level-failed "
              "screen followed the level (see %s)" % (level, shot.path))
        if not failed_panel(shot):
            return shot
        game.keyup("a")
        game.hold_key("Return", until=lambda: autopilot.on_field(autopilot.grab(game)))
    fail("the autopilot lost level %d four times" % level)


def one_level(game, rec, level, letter, play):
    entry = play_to_the_end(game, level, play)
    if play is win_holding_a:
        # A stays down well past the key's auto-repeat delay: none of its
        # repeats reach the name.
        time.sleep(harness.PAST_AUTO_REPEAT)
        game.some_passes("A held on the name entry")
        entry = game.screenshot("levelend-%d-name-entry" % level)
        check(ink(entry, NAME_FIELD) < 3, "level %d: the name field is not empty with A held "
              "(%d pixels of ink; see %s)" % (level, ink(entry, NAME_FIELD), entry.path))
        game.keyup("a")
        game.some_passes("A let go")
        check(ink(game.screenshot("levelend-%d-a-let-go" % level), NAME_FIELD) < 3,
              "level %d: letting A go typed it" % level)
    game.type(letter)
    typed = game.screenshot_until("levelend-%d-name-typed" % level,
                                  lambda s: ink(s, NAME_FIELD) > 15)
    at = rec.mark()
    press(game, "Return")
    complete = game.screenshot_until("levelend-%d-complete" % level,
                                     lambda s: harness.changed(s, typed, PANEL, step=8) > 0.3)
    # It stays: no level started beneath it, and the game goes on.
    game.some_passes("the level-complete screen")
    game.some_passes("the level-complete screen")
    still = game.screenshot("levelend-%d-complete-stays" % level)
    check(not still.differs(complete, (420, 230, 640, 280)),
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
            harness.end_intro(game)
            game.hold_key("Return", until=lambda: autopilot.on_field(autopilot.grab(game)))
            for level, letter in ((1, "b"), (2, "c")):
                one_level(game, rec, level, letter, win_holding_a)
                game.hold_key("Return", until=lambda: autopilot.on_field(autopilot.grab(game)))
            one_level(game, rec, 3, "d", win_level_three)
            press(game, "Return")
            status = game.wait_exit()
            check(status == 1, "ENTER after level 3 left the game with status %s" % status)
    finally:
        rec.close()


if __name__ == "__main__":
    main()
    print("ok")
