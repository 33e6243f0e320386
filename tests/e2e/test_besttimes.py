"""Best times as a player meets them: win level 1 with an autopilot that follows the
egg with the arrow keys (holding A, which slows every egg to 2 pixels a pass), type a
name, see the level-complete screen, find the name on both best-times screens and in
txtfiles/ovalon1.txt; a hand-edited table of level 2 shows behind its tab."""

import os
import re
import struct
import subprocess
import time

import harness
from harness import check, fail


def grab(game):
    """The window's pixels as (width, bytes per line, BGRX bytes), fast enough to steer by."""
    raw = subprocess.run(["xwd", "-silent", "-id", game.window], env=game.env,
                         capture_output=True, check=True, timeout=harness.X_ANSWER).stdout
    h = struct.unpack(">25I", raw[:100])
    header_size, width, bits, line, colours = h[0], h[4], h[11], h[12], h[19]
    check(bits == 32 and h[7] == 0, "unexpected window format from xwd")
    return width, line, raw[header_size + 12 * colours:]


def columns(img, y0, y1, step, like):
    """x of every pixel in rows y0..y1 (every step-th) whose (r, g, b) is like()."""
    width, line, data = img
    xs = []
    for y in range(y0, y1 + 1, step):
        row = data[y * line:y * line + 620 * 4]
        for x in range(0, 620, 2):
            b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if like(r, g, b):
                xs.append(x)
    return xs


def is_egg(r, g, b):
    return r > 215 and g > 205 and b > 170


def is_basket(r, g, b):
    return 90 < r < 235 and 45 < g < 170 and b < 95 and r > g + 25


def basket_centre(xs):
    """The middle of the widest run of basket pixels; what else matches its colours
    (a chick's beak, say) is narrow and stands apart."""
    runs, start, last = [], None, None
    for x in sorted(set(xs)):
        if last is None or x - last > 6:
            if last is not None:
                runs.append((start, last))
            start = x
        last = x
    if last is not None:
        runs.append((start, last))
    if not runs:
        return None
    a, b = max(runs, key=lambda r: r[1] - r[0])
    return (a + b) / 2 if b - a > 15 else None


def on_field(img):
    """The play field is black at its middle, but for the egg passing."""
    width, line, data = img
    y = 300
    row = data[y * line:y * line + 620 * 4]
    lit = sum(1 for x in range(0, 620, 4) if max(row[4 * x:4 * x + 3]) > 40)
    return lit < 20


# A pass of a level sleeps twice: once the egg has moved, once the basket has.
PASS_SLEEPS = 2


def play(game, passes, keys=()):
    """With the game stopped between looks: about `passes` passes of the level
    with keys held. The eggs fall only while the game plays, so however slow
    the machine (the look, the thinking, the game itself), they fall no further
    between two looks."""
    for k in keys:
        game.keydown(k)
    try:
        game.run_stopped(PASS_SLEEPS * passes)
    finally:
        for k in keys:
            game.keyup(k)


def play_steering(game, delta, passes):
    """Plays `passes` passes; with the basket more than a few pixels off, only
    as many as move it by about delta with an arrow held (7 pixels a pass)."""
    if abs(delta) < 6:
        play(game, passes)
    else:
        arrow = "Right" if delta > 0 else "Left"
        play(game, max(1, min(passes, round(abs(delta) / 7))), (arrow,))


def basket_x(img):
    """The basket's middle, by its handle's rows, above where broken eggs lie."""
    return basket_centre(columns(img, 467, 476, 3, is_basket))


def follow_holding_a(game, what, timeout=600, on_look=None,
                     done=lambda img: not on_field(img)):
    """Holds A and steers the basket under the eggs until done(img) holds (by
    default: the field has given way to the next screen); A stays held.
    on_look() runs at every look."""
    game.keydown("a")
    end = time.time() + timeout
    with game.stopped():
        while time.time() < end:
            img = grab(game)
            if done(img):
                return
            if on_look:
                on_look()
            eggs = columns(img, 90, 455, 6, is_egg)
            box = basket_x(img)
            delta = (min(eggs) + max(eggs)) / 2 - box if eggs and box is not None else 0
            # A slow egg falls 24 pixels in 12 passes; the basket moves 84.
            play_steering(game, delta, 12)
    game.keyup("a")
    fail("%s was not over within %d s" % (what, timeout))


def win_level_one(game):
    """Plays level 1 until the field gives way to the next screen."""
    picture_at = [time.time() + 25]  # the README's picture of a level in play

    def picture():
        if picture_at[0] and time.time() > picture_at[0]:
            game.screenshot("besttimes-level-1-in-play")
            picture_at[0] = None
    try:
        follow_holding_a(game, "level 1", on_look=picture)
    finally:
        game.keyup("a")


def blue_text(shot, y0, y1, x0=245, x1=560):
    """Pixels of the rows' blue text in a band of the best-times picture."""
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = shot.pixel(x, y)
            if b > 170 and r < 80 and g < 80:
                n += 1
    return n


def rows_shown(shot):
    """How many 20-pixel row bands from y 150 down carry text."""
    n = 0
    while n < 20 and blue_text(shot, 150 + 20 * n, 170 + 20 * n) > 15:
        n += 1
    return n


def main():
    workdir = harness.stage()
    with open(os.path.join(workdir, "txtfiles", "ovalon2.txt"), "wb") as f:
        f.write(b"CAROL ANNE\t3725\r\n")
    with harness.start(workdir) as game:
        game.wait_window()
        harness.end_intro(game)
        game.hold_key("Return", until=lambda: on_field(grab(game)))  # level 1 from the menu
        win_level_one(game)

        entry = game.screenshot_until(
            "besttimes-name-entry", lambda shot: shot.count((0, 0, 0), step=8) < 100 * 75 // 2)
        game.type("tester")
        game.screenshot_until("besttimes-name-typed",
                              lambda shot: shot.differs(entry, (274, 343, 600, 375)))
        typed = game.steady_screenshot("besttimes-name-typed", (274, 343, 600, 375))
        # The level-complete screen reads ENTER as a held key from its first pass:
        # a press that lasts goes on to level 2, so this one is let go at once.
        game.xdotool("key", "--delay", "0", "Return")
        game.screenshot_until("besttimes-level-complete", lambda shot: shot.differs(typed))
        complete = game.steady_screenshot("besttimes-level-complete", (420, 160, 630, 230))

        with open(os.path.join(workdir, "txtfiles", "ovalon1.txt"), "rb") as f:
            stored = f.read()
        m = re.fullmatch(rb"TESTER\t(\d+)\n", stored)
        check(m, "txtfiles/ovalon1.txt holds %r" % stored)
        seconds = int(m.group(1))
        check(20 < seconds < 600, "a level time of %d s" % seconds)
        check(sorted(os.listdir(os.path.join(workdir, "txtfiles"))) ==
              ["ovalon1.txt", "ovalon2.txt"], "stray files: %s" %
              os.listdir(os.path.join(workdir, "txtfiles")))

        game.press_button(250, 405)  # Best times, acting on release
        level_end_table = game.screenshot_until("besttimes-from-level-end",
                                                lambda shot: rows_shown(shot) >= 1)
        check(rows_shown(level_end_table) == 1, "the level-end table shows %d rows, want 1"
              % rows_shown(level_end_table))
        # Back acts while down; the level-complete screen then waits for the release.
        game.press_button(290, 555)
        game.screenshot_until("besttimes-back",
                              lambda shot: not shot.differs(complete, (420, 160, 630, 230)))

        # The level-complete screen reads ESC at the end of a pass and then waits
        # for its release.
        game.hold_key("Escape")
        game.screenshot_until("besttimes-menu", harness.on_menu)
        # The menu's Best times, acting while down.
        game.press_button(150, 508, until=lambda: rows_shown(game.screenshot("besttimes-from-menu")))
        menu_table = game.steady_screenshot("besttimes-from-menu")
        check(rows_shown(menu_table) == 1, "the menu's table shows %d rows, want 1"
              % rows_shown(menu_table))
        check(not menu_table.differs(level_end_table, (240, 140, 799, 200)),
              "the two screens show the row differently")

        # The tab of level 2, acting while down.
        game.press_button(115, 264, until=lambda: game.screenshot("besttimes-level-2").differs(
            menu_table, (240, 145, 799, 175)))
        level2 = game.steady_screenshot("besttimes-level-2")
        check(rows_shown(level2) == 1, "level 2 shows %d rows, want 1" % rows_shown(level2))
        check(level2.differs(menu_table, (240, 145, 799, 175)), "level 2 shows level 1's row")
        check(level2.differs(menu_table, (100, 210, 170, 310)), "the marker did not move")

        game.hold_key("Escape")
        game.screenshot_until("besttimes-menu-again", harness.on_menu)
        # On the menu ESC ends the game.
        game.hold_key("Escape", until=lambda: game.proc.poll() is not None)
        rc = game.wait_exit()
        check(rc == 1, "exit status %s after ESC on the menu" % rc)
        with open(os.path.join(workdir, "txtfiles", "ovalon1.txt"), "rb") as f:
            check(f.read() == stored, "the file changed after the win")


if __name__ == "__main__":
    main()
    print("ok")
