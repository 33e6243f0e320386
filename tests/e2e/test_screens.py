"""The menu and the screens around a level as a player meets them: the menu after
the opening scene, the instructions and credits screens and their Back buttons,
ENTER into level 1, a lost level's panel, ENTER to play it again, ESC to the
menu, ESC on the menu ending the game with status 1, and a link that a held
button opens once."""

import os
import shutil
import tempfile
import time

import harness
from harness import check

FULL = (0, 0, 799, 599)
PANEL = (103, 144, 640, 430)


def changed(a, b, box=FULL, step=4):
    """The share of sampled pixels of box that differ between two shots."""
    x0, y0, x1, y1 = box
    total = differ = 0
    for y in range(y0, y1 + 1, step):
        for x in range(x0, x1 + 1, step):
            total += 1
            differ += a.pixel(x, y) != b.pixel(x, y)
    return differ / total


def hold(game, key, seconds=0.2):
    """Screens read ENTER and ESC as held keys: press, wait, let go."""
    game.keydown(key)
    time.sleep(seconds)
    game.keyup(key)
    time.sleep(0.4)


def click(game, x, y, name):
    game.click(x, y)
    game.move(795, 595)  # out of the way of what the screen shows
    time.sleep(0.4)
    return game.screenshot(name)


def wait_for(game, name, test, timeout):
    end = time.time() + timeout
    while time.time() < end:
        check(game.proc.poll() is None, "the game ended while waiting for " + name)
        shot = game.screenshot(name)
        if test(shot):
            return shot
        time.sleep(0.5)
    fail_shot = game.screenshot(name + "-timeout")
    harness.fail("no %s within %d s (see %s)" % (name, timeout, fail_shot.path))


def menu_instructions_credits(game):
    harness.end_intro(game)
    game.move(795, 595)
    time.sleep(0.3)
    menu = game.screenshot("screens-menu")
    check(menu.count((0, 0, 0)) < 800 * 600 // 2, "the menu is mostly black")

    instructions = click(game, 150, 415, "screens-instructions")
    check(changed(menu, instructions) > 0.3, "Instructions did not change the window")
    back = click(game, 690, 495, "screens-instructions-back")
    check(changed(menu, back) < 0.01, "Back on the instructions did not show the menu again")

    credits = click(game, 180, 458, "screens-credits")
    check(changed(menu, credits) > 0.3, "Credits did not change the window")
    check(changed(instructions, credits) > 0.3, "the credits look like the instructions")
    back = click(game, 680, 530, "screens-credits-back")
    check(changed(menu, back) < 0.01, "Back on the credits did not show the menu again")
    return menu


def lost_level(game, menu):
    hold(game, "Return")
    time.sleep(0.8)  # the level's start pause
    field = game.screenshot("screens-level1")
    check(changed(menu, field) > 0.3, "ENTER on the menu started no level")

    # Nobody moves the basket: ten eggs break and the level is lost. The
    # failed panel comes over what the back buffer last held: the menu.
    outside = (660, 450, 790, 590)

    def failed_panel(shot):
        return changed(shot, field, PANEL) > 0.3 and changed(shot, menu, outside) < 0.02

    failed = wait_for(game, "screens-level-failed", failed_panel, 120)
    check(changed(failed, menu, PANEL) > 0.3, "the failed panel is missing")

    hold(game, "Return")
    time.sleep(0.8)
    again = game.screenshot("screens-level1-again")
    check(changed(again, field, (0, 0, 600, 140)) < 0.05,
          "ENTER on the failed panel did not play the level again")
    check(changed(again, failed, PANEL) > 0.3, "the failed panel stayed")

    failed = wait_for(game, "screens-level-failed-again", failed_panel, 120)
    hold(game, "Escape")
    game.move(795, 595)
    time.sleep(0.4)
    after = game.screenshot("screens-menu-after-esc")
    check(changed(after, menu) < 0.01, "ESC on the failed panel did not lead to the menu")
    check(game.proc.poll() is None, "the game ended on ESC from the failed panel")


def esc_on_the_menu(game):
    hold(game, "Escape")
    rc = game.wait_exit(10)
    check(rc == 1, "ESC on the menu: exit status %s, want 1" % rc)


def link_opens_once_per_press():
    """A stand-in browser first on PATH writes down every address it is given."""
    bin_dir = tempfile.mkdtemp(prefix="ovalon-browser-")
    log = os.path.join(bin_dir, "opened.log")
    browser = os.path.join(bin_dir, "xdg-open")
    with open(browser, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % log)
    os.chmod(browser, 0o755)

    def opened():
        time.sleep(0.5)
        if not os.path.exists(log):
            return []
        with open(log) as f:
            return f.read().splitlines()

    path = bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
    with harness.start(env={"PATH": path}) as game:
        game.wait_window()
        harness.end_intro(game)
        game.click(100, 20, hold=1.0)  # "More of our games", held a whole second
        calls = opened()
        check(len(calls) == 1, "a held press opened the link %d times: %r" % (len(calls), calls))
        check(calls[0].startswith("http"), "the link opened %r" % calls[0])
        game.click(100, 20)
        check(len(opened()) == 2, "a second press did not open the link again")
        game.screenshot("screens-menu-after-link")
        check(game.proc.poll() is None, "the game ended on a link")
    shutil.rmtree(bin_dir, ignore_errors=True)


if __name__ == "__main__":
    link_opens_once_per_press()
    with harness.start() as game:
        game.wait_window()
        menu = menu_instructions_credits(game)
        lost_level(game, menu)
        esc_on_the_menu(game)
        check(game.stderr() == "", "the terminal is not quiet: %r" % game.stderr())
    print("ok")
