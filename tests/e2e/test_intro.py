"""The opening scene as a player meets it: the flock flies across the still
picture, the thunder flashes come about every seven seconds, ENTER held stands
it still, and a key press brings the menu."""

import ctypes
import os
import subprocess
import time

import harness
from harness import check

FLOCK = (0, 60, 799, 260)     # the band the birds fly in
GROUND = (0, 420, 799, 599)   # well below them: only the background shows there


class XImage(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("width", "height", "xoffset", "format")] + \
               [("data", ctypes.c_void_p)] + \
               [(name, ctypes.c_int) for name in ("byte_order", "bitmap_unit", "bitmap_bit_order",
                                                  "bitmap_pad", "depth", "bytes_per_line",
                                                  "bits_per_pixel")]


class Grabber:
    """Reads the game window straight from the X server, a few milliseconds a
    frame: fast enough to see a picture that is shown for 100 ms."""

    def __init__(self, game):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(game.display.encode())
        check(self.display, "cannot open the test display")
        self.window = int(game.window)

    def frame(self):
        """The window's 800x600 pixels as 4 bytes each (blue, green, red, unused)."""
        image = self.x11.XGetImage(self.display, self.window, 0, 0, 800, 600, 0xffffffff, 2)
        check(image, "cannot read the game window")
        im = image.contents
        check(im.bits_per_pixel == 32 and im.bytes_per_line == 3200 and im.byte_order == 0,
              "unexpected window pixel layout")
        data = ctypes.string_at(im.data, 3200 * 600)
        self.x11.XFree(im.data)
        self.x11.XFree(image)
        return data

    @staticmethod
    def ground(frame):
        return frame[GROUND[1] * 3200:]

    @staticmethod
    def save(frame, name):
        rgb = bytearray(800 * 600 * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = frame[2::4], frame[1::4], frame[0::4]
        os.makedirs(harness.ARTIFACTS, exist_ok=True)
        path = os.path.join(harness.ARTIFACTS, name + ".png")
        subprocess.run(["convert", "-size", "800x600", "-depth", "8", "rgb:-", path],
                       input=bytes(rgb), check=True)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def flock_flies_and_thunder_flashes():
    with harness.start() as game:
        game.wait_window()
        time.sleep(1.5)
        first = game.screenshot("intro-1")
        time.sleep(1.0)
        second = game.screenshot("intro-2")
        check(first.differs(second, FLOCK), "the flock did not move in a second")
        check(not first.differs(second, GROUND), "the still picture changed under the flock")

        # Watch the ground for the flashes: i2, i3, i4 and the pass that keeps
        # i4, then the still picture again.
        grab = Grabber(game)
        still = grab.ground(grab.frame())
        flashes = []            # [start, end] of each run of frames that are not the still
        seen = {}               # the first flash's pictures, by their ground
        end = time.time() + 20
        while len(flashes) < 2 or flashes[-1][1] is None:
            now = time.time()
            check(now < end, "fewer than two thunder flashes in 22 s: %r" % flashes)
            frame = grab.frame()
            flashing = grab.ground(frame) != still
            if flashing and (not flashes or flashes[-1][1] is not None):
                flashes.append([now, None])
            if not flashing and flashes and flashes[-1][1] is None:
                flashes[-1][1] = now
            if flashing and len(flashes) == 1:
                seen.setdefault(grab.ground(frame), frame)
            time.sleep(0.01)
        grab.close()
        for i, frame in enumerate(seen.values()):
            grab.save(frame, "intro-flash-%d" % (i + 1))
        check(len(seen) == 3, "the flash showed %d pictures, want 3" % len(seen))
        for start, stop in flashes:
            check(stop - start < 1.5, "a flash lasted %.1f s" % (stop - start))
        gap = flashes[1][0] - flashes[0][0]
        # 68 passes of at least 100 ms each.
        check(gap >= 6.7, "thunder flashes only %.1f s apart" % gap)

        game.key("space")
        time.sleep(0.8)
        menu = game.screenshot("intro-menu")
        time.sleep(1.0)
        later = game.screenshot("intro-menu-later")
        check(menu.differs(second), "the scene did not give way to the menu")
        check(not menu.differs(later, FLOCK), "birds still fly over the menu")
        check(game.proc.poll() is None, "the game ended on a key that only ends the scene")
        return menu


def enter_held_stands_still(menu):
    with harness.start() as game:
        game.wait_window()
        time.sleep(1.5)
        game.keydown("Return")
        time.sleep(0.5)
        held = game.screenshot("intro-enter-held")
        time.sleep(1.0)
        later = game.screenshot("intro-enter-held-later")
        check(not held.differs(later), "the scene moved while ENTER was held")
        game.keyup("Return")
        time.sleep(0.8)
        after = game.screenshot("intro-enter-released")
        # Let go before the menu looked, so ENTER did not start a level.
        check(not after.differs(menu), "ENTER released did not leave the plain menu")
        check(game.proc.poll() is None, "the game ended")


if __name__ == "__main__":
    menu = flock_flies_and_thunder_flashes()
    enter_held_stands_still(menu)
    print("ok")
