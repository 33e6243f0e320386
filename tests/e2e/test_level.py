"""A level as a player meets it: the play field with its badge and clock, the
clock counting, the basket under the arrow keys, and a level left alone lost
after ten broken eggs with the break meter grown to y 190."""

import os
import signal
import struct
import subprocess
import time

import harness
from harness import check

METER = (250, 200, 220)


def near(p, colour, tolerance=10):
    return all(abs(p[k] - colour[k]) <= tolerance for k in range(3))


class Frame:
    """The window's pixels, read straight from the X server with xwd (far
    quicker than a PNG screenshot, for looking often)."""

    def __init__(self, game):
        raw = subprocess.run(["xwd", "-root", "-silent", "-display", game.display],
                             capture_output=True, check=True).stdout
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
    """Left edge of the basket: the wicker along row 495 of the play area."""
    def wicker(p):
        r, g, b = p
        return r >= 70 and r > g > b and b < 90
    xs = [x for x in range(0, 620) if wicker(shot.pixel(x, 495))]
    return min(xs) if xs else None


def egg_bottom(shot):
    """Lowest row of the falling egg's shell in the play area, or None."""
    for y in range(515, 85, -2):
        for x in range(0, 620, 2):
            r, g, b = shot.pixel(x, y)
            if r > 235 and g > 210 and b > 180 and y < 520:
                return y
    return None


def start_level(game):
    game.wait_window()
    time.sleep(1.0)
    harness.end_intro(game)
    game.key("Return")          # the menu's ENTER starts level 1
    time.sleep(0.9)             # the level's 500 ms start pause, and some passes


def playing(shot):
    """The level is still on: the field's side panel, not a level-end screen."""
    return near(shot.pixel(700, 300), (123, 72, 33), 16) and bar_bottom(shot) < 190


def field_badge_clock_and_basket():
    with harness.start() as game:
        start_level(game)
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
        check(first.count(METER, (753, 35, 788, 300), tolerance=10) == 0,
              "the break meter is not empty at the start")
        check(first.count((255, 255, 0), (180, 565, 640, 599), tolerance=40) < 30,
              "level 1 shows the life-egg hint")

        # The basket starts at x 300 and moves 7 pixels a pass while an arrow
        # is held; about 70 passes a second.
        def basket(name=None):
            shot = game.screenshot(name) if name else Frame(game)
            check(playing(shot), "the level ended while the basket was tried")
            return basket_left(shot)
        x0 = basket()
        check(x0 is not None and 290 <= x0 <= 310, "basket not at x 300 but %s" % x0)
        game.keydown("Left")
        time.sleep(0.4)
        game.keyup("Left")
        time.sleep(0.1)
        x1 = basket("level-1-basket-left")
        check(x1 is not None and x1 < x0 - 60, "Left moved the basket from %s to %s" % (x0, x1))
        game.keydown("Right")
        time.sleep(0.4)
        game.keyup("Right")
        time.sleep(0.1)
        x2 = basket()
        check(x2 is not None and x2 > x1 + 60, "Right moved the basket from %s to %s" % (x1, x2))
        # Held until it stops: a slow machine runs fewer passes a second.
        game.keydown("Right")
        x3, end = x2, time.time() + 6
        while time.time() < end:
            time.sleep(0.4)
            x_now = basket()
            if x_now == x3 and x_now is not None and x_now > 500:
                break
            x3 = x_now
        game.keyup("Right")
        x3 = basket("level-1-basket-right")
        check(x3 is not None and 545 <= x3 <= 560, "the basket did not stop at x 552 (%s)" % x3)

        later = game.screenshot("level-1-clock")
        check(playing(later), "the level ended before the clock was read")
        check(later.differs(first, (749, 270, 786, 289)), "the clock's seconds do not count")
        check(not later.differs(first, (680, 505, 780, 560)), "the badge changed")


def lost_when_left_alone():
    with harness.start() as game:
        start_level(game)
        pid = game.proc.pid
        seen = []
        end = time.time() + 90
        # Watch the meter grow a step a break, up to nine.
        while True:
            check(time.time() < end, "nine breaks did not come (meter at %s)" % seen[-1:])
            bottom = bar_bottom(Frame(game))
            check(bottom in (34, 50, 66, 81, 97, 112, 128, 143, 159, 174),
                  "the meter's bar ends on row %d" % bottom)
            if not seen or seen[-1] != bottom:
                seen.append(bottom)
            if bottom == 174:
                break
            time.sleep(0.2)
        check(seen == sorted(seen), "the bar shrank: %s" % seen)

        # The tenth break hands over to the level-failed screen on the next
        # pass, 13 ms later; stop the game and let it run in small slices to
        # see the bar of the tenth break before that screen covers it.
        os.kill(pid, signal.SIGSTOP)
        try:
            steps = 0
            while True:
                frame = Frame(game)
                bottom = bar_bottom(frame)
                if bottom == 190:
                    break
                check(bottom == 174, "the meter went from 174 to %d" % bottom)
                steps += 1
                check(steps < 3000, "no tenth break")
                egg = egg_bottom(frame)
                slice_ms = 60 if egg is not None and egg < 380 else 2
                os.kill(pid, signal.SIGCONT)
                time.sleep(slice_ms / 1000.0)
                os.kill(pid, signal.SIGSTOP)
            game.screenshot("level-1-tenth-break")
        finally:
            os.kill(pid, signal.SIGCONT)

        time.sleep(1.0)
        failed = game.screenshot("level-1-failed")
        check(failed.count((0, 0, 0), (103, 144, 640, 430)) < 0.5 * 538 * 287,
              "no level-failed panel after the tenth break")
        check(game.proc.poll() is None, "the game ended")


if __name__ == "__main__":
    field_badge_clock_and_basket()
    lost_when_left_alone()
    print("ok")
