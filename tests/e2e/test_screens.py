"""The menu and the screens around a level as a player meets them: the menu after
the opening scene, the instructions and credits screens and their Back buttons,
ENTER into level 1, a lost level's panel, ENTER to play it again, ESC to the
menu, ESC on the menu ending the game with status 1, and a link that a held
button opens once."""

import os
import shutil
import tempfile

import harness
from harness import changed, check

PANEL = (103, 144, 640, 430)


def press_to(game, x, y, name, shows):
    """The screens' buttons here act while down: the button is held until the
    window shows(what it opened), and the pointer then moved out of the way."""
    game.press_button(x, y, until=lambda: shows(game.screenshot(name)))
    game.move(795, 595)
    return game.steady_screenshot(name)


def menu_instructions_credits(game):
    harness.end_intro(game)
    game.move(795, 595)
    menu = game.steady_screenshot("screens-menu")
    check(menu.count((0, 0, 0)) < 800 * 600 // 2, "the menu is mostly black")

    instructions = press_to(game, 150, 415, "screens-instructions",
                            lambda shot: changed(menu, shot) > 0.3)
    back = press_to(game, 690, 495, "screens-instructions-back",
                    lambda shot: changed(menu, shot) < 0.01)
    check(changed(menu, back) < 0.01, "Back on the instructions did not show the menu again")

    credits = press_to(game, 180, 458, "screens-credits",
                       lambda shot: changed(menu, shot) > 0.3)
    check(changed(instructions, credits) > 0.3, "the credits look like the instructions")
    back = press_to(game, 680, 530, "screens-credits-back",
                    lambda shot: changed(menu, shot) < 0.01)
    check(changed(menu, back) < 0.01, "Back on the credits did not show the menu again")
    return menu


def lost_level(game, menu):
    game.hold_key("Return", until=lambda: changed(menu, game.screenshot("screens-level1")) > 0.3)
    field = game.screenshot("screens-level1")
    check(changed(menu, field) > 0.3, "ENTER on the menu started no level")

    # Nobody moves the basket: ten eggs break and the level is lost. The
    # failed panel comes over what the back buffer last held: the menu.
    outside = (660, 450, 790, 590)

    def failed_panel(shot):
        return (changed(shot, field, PANEL) > 0.3 and changed(shot, menu, PANEL) > 0.3 and
                changed(shot, menu, outside) < 0.02)

    failed = game.screenshot_until("screens-level-failed", failed_panel, 180)
    check(changed(failed, menu, PANEL) > 0.3, "the failed panel is missing")

    def played_again(shot):
        return changed(shot, field, (0, 0, 600, 140)) < 0.05 and changed(shot, failed, PANEL) > 0.3
    game.hold_key("Return", until=lambda: played_again(game.screenshot("screens-level1-again")))

    game.screenshot_until("screens-level-failed-again", failed_panel, 180)
    # The failed screen reads ESC at the end of a pass and then waits for its release.
    game.hold_key("Escape")
    game.move(795, 595)
    game.screenshot_until("screens-menu-after-esc", lambda shot: changed(shot, menu) < 0.01)
    check(game.proc.poll() is None, "the game ended on ESC from the failed panel")


def esc_on_the_menu(game):
    game.hold_key("Escape", until=lambda: game.proc.poll() is not None)
    rc = game.wait_exit()
    check(rc == 1, "ESC on the menu: exit status %s, want 1" % rc)


def link_opens_once_per_press():
    """A stand-in browser first on PATH writes down every address it is given."""
    bin_dir = tempfile.mkdtemp(prefix="ovalon-browser-")
    try:
        log = os.path.join(bin_dir, "opened.log")
        browser = os.path.join(bin_dir, "xdg-open")
        with open(browser, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % log)
        os.chmod(browser, 0o755)

        def opened():
            if not os.path.exists(log):
                return []
            with open(log) as f:
                return f.read().splitlines()

        path = bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        with harness.start(env={"PATH": path}) as game:
            game.wait_window()
            harness.end_intro(game)

            def held_long():  # "More of our games", held over many passes
                if not opened():
                    return False
                game.some_passes("the link held")
                return True
            game.press_button(100, 20, until=held_long)
            game.some_passes("the link let go")
            calls = opened()
            check(len(calls) == 1, "a held press opened the link %d times: %r" % (len(calls), calls))
            check(calls[0].startswith("http"), "the link opened %r" % calls[0])
            game.press_button(100, 20, until=lambda: len(opened()) >= 2)
            game.some_passes("the link let go")
            check(len(opened()) == 2, "a second press opened the link %d times" % (len(opened()) - 1))
            game.screenshot("screens-menu-after-link")
            check(game.proc.poll() is None, "the game ended on a link")
    finally:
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
