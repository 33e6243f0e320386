"""The opening scene as a player meets it: the flock flies across the still
picture, ENTER held stands it still, and a key press brings the menu. What
lasts a single pass (each thunder flash picture, the pass ENTER stops) is
checked in-process, where every pass is seen."""

import time

import harness
from harness import check

FLOCK = (0, 60, 799, 260)     # the band the birds fly in
GROUND = (0, 420, 799, 599)   # well below them: only the background shows there


def drawn(shot):
    return shot.count((0, 0, 0), (0, 0, 799, 599)) < 800 * 600


def still_scene(game, name):
    """A look at the scene between thunder flashes: it agrees on the ground
    with the look before it."""
    last = [game.screenshot_until(name, drawn)]

    def between_flashes(shot):
        agree = not shot.differs(last[0], GROUND)
        last[0] = shot
        return agree
    return game.screenshot_until(name, between_flashes)


def flock_flies():
    with harness.start() as game:
        game.wait_window()
        first = still_scene(game, "intro-1")
        # The flock moves on over the same still picture.
        second = game.screenshot_until(
            "intro-2", lambda shot: shot.differs(first, FLOCK) and not shot.differs(first, GROUND))

        menu = harness.end_intro(game)
        check(menu.differs(second), "the scene did not give way to the menu")
        for n in range(3):
            later = game.screenshot("intro-menu-later")
            check(not menu.differs(later, FLOCK), "birds still fly over the menu")
        check(game.proc.poll() is None, "the game ended on a key that only ends the scene")
        return menu


def enter_held_stands_still(menu):
    with harness.start() as game:
        game.wait_window()
        still_scene(game, "intro-before-enter")
        game.keydown("Return")
        since = time.monotonic()
        try:
            # Held, the scene stops: from then on every look is the same, also
            # once the X server repeats the key.
            game.some_passes("ENTER held")
            held = game.steady_screenshot("intro-enter-held")
            looks = 0
            while looks < 3 or time.monotonic() - since < harness.PAST_AUTO_REPEAT:
                later = game.screenshot("intro-enter-held-later")
                check(not held.differs(later), "the scene moved while ENTER was held")
                looks += 1
            game.some_passes("ENTER repeated")
        finally:
            game.keyup("Return")
        # Let go before the menu looked, so ENTER did not start a level.
        after = game.screenshot_until("intro-enter-released", harness.on_menu)
        check(not after.differs(menu), "ENTER released did not leave the plain menu")
        check(game.proc.poll() is None, "the game ended")


if __name__ == "__main__":
    menu = flock_flies()
    enter_held_stands_still(menu)
    print("ok")
