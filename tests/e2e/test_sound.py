"""The game's sound as a player hears it, recorded from its real output: the
opening scene's fanfare and thunder, the catch and the break of a level and the
level-failed sound all come from both speakers alike, and the opening scene,
where the thunder claps over the fanfare, never reaches full scale."""

import math

import harness
import recording
from harness import check
import test_besttimes as autopilot

PANEL = (103, 144, 640, 430)
# Blocks of loud sound the level-failed sound fills at the least (it lasts 3 s; a
# break lasts half a second, about ten blocks).
FAILED_BLOCKS = 30


def in_play(shot):
    """The level's field: black across the middle where the menu is drawn."""
    return all(shot.pixel(x, y) == (0, 0, 0) for x, y in ((300, 250), (400, 300), (200, 350)))


def score_shown(img):
    """The score box holds yellow digits once an egg has been caught or broken."""
    width, line, data = img
    for y in range(352, 384, 2):
        for x in range(727, 790, 2):
            b, g, r = data[y * line + 4 * x:y * line + 4 * x + 3]
            if r > 200 and g > 170 and b < 90:
                return True
    return False


def catch_one(game):
    """Steers (with A held, slowing the egg) until the score shows."""
    try:
        autopilot.follow_holding_a(game, "the wait for a catch", 60, done=score_shown)
    finally:
        game.keyup("a")


def failed_panel(game, field):
    """The level-failed panel covers the middle of the field."""
    shot = game.screenshot("sound-level-failed")
    x0, y0, x1, y1 = PANEL
    differ = sum(1 for y in range(y0, y1, 8) for x in range(x0, x1, 8)
                 if shot.pixel(x, y) != field.pixel(x, y))
    return differ > 0.3 * ((x1 - x0) // 8) * ((y1 - y0) // 8)


def main():
    rec = recording.Recorder()
    try:
        with harness.start(env=rec.env) as game:
            game.wait_window()
            # Some seconds of the scene: the fanfare with the first thunderclap.
            harness.wait_until(lambda: rec.mark() > 4 * 44100, "the opening scene's sound", 60)
            harness.end_intro(game)
            scene = rec.mark()
            check(game.proc.poll() is None, "the game ended")

            game.key("Return")  # level 1
            level = rec.mark()
            field = game.screenshot_until("sound-level", in_play)
            catch_one(game)
            # Left alone now, ten eggs break and the level is lost. The panel shows a
            # pass after its sound starts, so the sound is looked for from the last
            # look that still saw the field.
            marks = []

            def lost():
                marks.append(rec.mark())
                return failed_panel(game, field)
            harness.wait_until(lost, "the level-failed screen", 120)
            failed = marks[-2] if len(marks) > 1 else level
            harness.wait_until(lambda: rec.mark() > marks[-1] + 5 * 44100,
                               "the level-failed sound", 60)
            done = rec.mark()

        rec.check_centred(0, scene, "the opening scene")
        peak = rec.check_unclipped(0, scene, "the opening scene")
        rec.check_centred(level, failed, "the level (catch and breaks)")
        # The last break may sound there too, but it is far shorter than the
        # level-failed sound's three seconds.
        loud = rec.check_centred(failed, done, "the level-failed screen")
        check(loud >= FAILED_BLOCKS, "the level-failed screen: %d loud blocks, want %d"
              % (loud, FAILED_BLOCKS))
        print("the opening scene peaks at %.1f dBFS" % (20 * math.log10(peak / 32768)))
    finally:
        rec.close()


if __name__ == "__main__":
    main()
    print("ok")
