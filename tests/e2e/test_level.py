"""A level as a player meets it: the play field with its badge and clock, the
clock counting, the basket under the arrow keys, and a level left alone lost
after ten broken eggs, the break meter growing a step a break on the way. The
meter's first pass and the tenth break's bar, which stands for one pass, are
checked in-process."""

import struct
import subprocess

import harness
from harness import check

METER = (250, 200, 220)


def near(p, colour, tolerance=10):
    return harness.near(p, colour, tolerance)


class Frame:
    """The window's pixels, read straight from the X server with xwd (far
    quicker than a PNG screenshot, for looking often)."""

    def __init__(self, game):
        raw = subprocess.run(["xwd", "-root", "-silent", "-display", game.display],
                             capture_output=True, check=True, timeout=harness.X_ANSWER).stdout
        f = struct.unpack(">25I", raw[:100])
        header, bpp, line, ncolours = f[0], f[11], f[12], f[19]
        check(bpp in (24, 32), "xwd gave %d bits a pixel" % bpp)
        self._data, self._line, self._step = raw[header + 12 * ncolours:], line, bpp // 8
        self._ox, self._oy = game.origin()

    def pixel(self, x, y):
        i = (self._oy + y) * self._line + (self._ox + x) * self._step
        b, g, r = self._data[i], self._data[i + 1], self._data[i + 2]
        return (r, g, b)


def bar_bottom(shot):
    """The last row of the break meter's bar, 34 when it is empty."""
    y = 35
    while y < 300 and near(shot.pixel(770, y), METER):
        y += 1
    return y - 1


def basket_left(shot):
    """Left edge of the basket: the widest run of wicker along row 495 of the play
    area (an egg passing that row shows only a pixel or two of its outline)."""
    def wicker(p):
        r, g, b = p
        return r >= 70 and r > g > b and b < 90
    runs = []
    for x in range(0, 620):
        if wicker(shot.pixel(x, 495)):
            if runs and x - runs[-1][1] <= 6:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    widest = max(runs, key=lambda r: r[1] - r[0], default=None)
    return widest[0] if widest and widest[1] - widest[0] > 30 else None


def start_level(game):
    """Plays level 1 from the menu; returns the menu as it was."""
    game.wait_window()
    menu = harness.end_intro(game)
    # The menu's ENTER, held until level 1 plays.
    game.hold_key("Return", until=lambda: playing(Frame(game)))
    harness.wait_until(lambda: passes_run(Frame(game)), "the level's first pass")
    return menu


def playing(shot):
    """The level is still on: the field's side panel, not a level-end screen."""
    return near(shot.pixel(700, 300), (123, 72, 33), 16) and bar_bottom(shot) < 190


def passes_run(shot):
    """The level's passes have begun: its badge, drawn by every pass, shows."""
    return all(near(shot.pixel(x, y), (165, 101, 41)) for x, y in ((690, 515), (760, 540)))


def field_badge_clock_and_basket():
    with harness.start() as game:
        start_level(game)
        # The game stands still while the test looks: the level is not lost meanwhile.
        with game.stopped():
            first = game.screenshot("level-1-start")
            black = (0, 0, 0)
            check(playing(first), "the level's play field is not shown")
            check(first.count(black, (0, 90, 619, 420)) > 0.9 * 620 * 330,
                  "the play area is not the black field")
            check(first.count(black, (625, 0, 799, 420), tolerance=20) < 0.2 * 175 * 420,
                  "the side panel of the field is not drawn")
            check(first.count(black, (680, 505, 780, 560), tolerance=20) < 0.3 * 101 * 56,
                  "no level badge at (680,505)")
            check(first.count(black, (653, 236, 700, 299), tolerance=20) < 0.5 * 48 * 64,
                  "no clock panel at (653,236)")
            check(first.count((255, 255, 0), (180, 565, 640, 599), tolerance=40) < 30,
                  "level 1 shows the life-egg hint")

        # The basket starts at x 300 and moves 7 pixels a pass while an arrow
        # is held. With A held the eggs fall slowly, and the game stands still
        # while the test looks: the level lasts while the basket is tried.
        def basket(name=None):
            shot = game.screenshot(name) if name else Frame(game)
            check(playing(shot), "the level ended while the basket was tried")
            return basket_left(shot)

        def looked(name=None):
            with game.stopped():
                return basket(name)
        x0 = looked()
        check(x0 is not None and 290 <= x0 <= 310, "basket not at x 300 but %s" % x0)
        game.keydown("a")
        try:
            game.hold_key("Left", until=lambda: (basket() or x0) < x0 - 60)
            x1 = looked("level-1-basket-left")
            check(x1 is not None and x1 < x0 - 60, "Left moved the basket from %s to %s" % (x0, x1))
            game.hold_key("Right", until=lambda: (basket() or x1) > x1 + 60)
            x2 = looked()
            check(x2 is not None and x2 > x1 + 60, "Right moved the basket from %s to %s" % (x1, x2))
            # Held until it stops at the right edge.
            last = [x2]

            def stopped():
                x_now = basket()
                still = x_now == last[0] and x_now is not None and x_now > 500
                last[0] = x_now
                return still
            game.hold_key("Right", until=stopped)
            x3 = looked("level-1-basket-right")
            check(x3 is not None and 545 <= x3 <= 560, "the basket did not stop at x 552 (%s)" % x3)

            seconds = (749, 270, 786, 289)

            def counted():
                frame = Frame(game)
                return any(frame.pixel(x, y) != first.pixel(x, y)
                           for y in range(seconds[1], seconds[3] + 1)
                           for x in range(seconds[0], seconds[2] + 1))
            harness.wait_until(counted, "the clock's seconds counting")
            with game.stopped():
                later = game.screenshot("level-1-clock")
            check(playing(later), "the level ended before the clock was read")
            check(later.differs(first, seconds), "the clock's seconds do not count")
            check(not later.differs(first, (680, 505, 780, 560)), "the badge changed")
        finally:
            game.keyup("a")


def lost_when_left_alone():
    with harness.start() as game:
        menu = start_level(game)
        seen = []
        # Watch the meter grow a step a break until the field gives way.
        while True:
            frame = Frame(game)
            if not playing(frame):
                break
            bottom = bar_bottom(frame)
            check(bottom in (34, 50, 66, 81, 97, 112, 128, 143, 159, 174, 190),
                  "the meter's bar ends on row %d" % bottom)
            if not seen or seen[-1] != bottom:
                seen.append(bottom)
            check(game.proc.poll() is None, "the game ended")
        check(seen == sorted(seen), "the bar shrank: %s" % seen)

        # The failed panel comes over what the back buffer last held: the menu.
        failed = game.screenshot_until(
            "level-1-failed", lambda shot: harness.changed(shot, menu, (103, 144, 640, 430)) > 0.3)
        check(failed.count((0, 0, 0), (103, 144, 640, 430)) < 0.5 * 538 * 287,
              "no level-failed panel after the tenth break")
        check(game.proc.poll() is None, "the game ended")


if __name__ == "__main__":
    field_badge_clock_and_basket()
    lost_when_left_alone()
    print("ok")
