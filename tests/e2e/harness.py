"""End-to-end harness: the real game binary in its own Xvfb, driven with xdotool.

    import harness
    with harness.start() as game:          # stages a data folder, starts Xvfb and the game
        game.wait_window()                 # the game's window is mapped
        game.key("Return")                 # a key press and release (xdotool key names)
        game.keydown("Left"); game.keyup("Left")
        game.click(300, 450)               # window coordinates
        shot = game.screenshot("menu")     # PNG of the window, kept in OVALON_ARTIFACTS
        shot.pixel(10, 20)                 # (r, g, b) at window coordinates
        rc = game.wait_exit(10)            # exit status, or None on time-out
        game.stderr()                      # everything the game wrote to its terminal

Environment, set by ctest: OVALON_BINARY (the game), OVALON_DATA_DIR (the staged
images/ and sounds/), OVALON_ARTIFACTS (where screenshots go).
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BINARY = os.environ.get("OVALON_BINARY", "")
DATA_DIR = os.environ.get("OVALON_DATA_DIR", "")
ARTIFACTS = os.environ.get("OVALON_ARTIFACTS", os.path.join(tempfile.gettempdir(), "ovalon-e2e"))
TITLE = " KESTRUM OVALON "


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Shot:
    """A screenshot of the game's window, with its pixels for reading."""

    def __init__(self, path, width, height, rgb):
        self.path, self.width, self.height, self._rgb = path, width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self._rgb[i:i + 3])

    def count(self, colour, box=None, tolerance=0):
        """How many pixels within box (x0, y0, x1, y1 inclusive) have this colour."""
        x0, y0, x1, y1 = box or (0, 0, self.width - 1, self.height - 1)
        n = 0
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                p = self.pixel(x, y)
                if all(abs(p[k] - colour[k]) <= tolerance for k in range(3)):
                    n += 1
        return n

    def differs(self, other, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width - 1, self.height - 1)
        return any(self.pixel(x, y) != other.pixel(x, y)
                   for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))


class Game:
    def __init__(self, workdir, display, xvfb, proc, log_path):
        self.workdir, self.display, self._xvfb, self.proc = workdir, display, xvfb, proc
        self._log_path = log_path
        self.window = None
        self.env = dict(os.environ, DISPLAY=display)

    # --- the X side --------------------------------------------------------
    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return out.stdout.strip()

    def wait_window(self, timeout=20):
        """Waits until the game's window is mapped; returns its X id."""
        end = time.time() + timeout
        while time.time() < end:
            if self.proc.poll() is not None:
                fail("the game ended before its window appeared (status %s): %s"
                     % (self.proc.returncode, self.stderr()))
            ids = self.xdotool("search", "--onlyvisible", "--name", "KESTRUM OVALON").split()
            if ids:
                self.window = ids[0]
                # Keyboard input goes to the focused window; no window manager runs here.
                self.xdotool("windowfocus", "--sync", self.window)
                return self.window
            time.sleep(0.1)
        fail("no game window within %d s" % timeout)

    def title(self):
        return subprocess.run(["xdotool", "getwindowname", self.window], env=self.env,
                              capture_output=True, text=True).stdout.rstrip("\n")

    def origin(self):
        geo = self.xdotool("getwindowgeometry", "--shell", self.window)
        vals = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
        return int(vals["X"]), int(vals["Y"])

    def key(self, *names, delay_ms=60):
        self.xdotool("key", "--delay", str(delay_ms), *names)

    def keydown(self, name):
        self.xdotool("keydown", name)

    def keyup(self, name):
        self.xdotool("keyup", name)

    def type(self, text):
        self.xdotool("type", "--delay", "80", text)

    def move(self, x, y):
        ox, oy = self.origin()
        self.xdotool("mousemove", "--sync", str(ox + x), str(oy + y))

    def click(self, x, y, hold=0.15):
        self.move(x, y)
        time.sleep(0.05)
        self.xdotool("mousedown", "1")
        time.sleep(hold)
        self.xdotool("mouseup", "1")

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        ox, oy = self.origin()
        crop = "800x600+%d+%d" % (ox, oy)
        subprocess.run(["import", "-display", self.display, "-window", "root",
                        "-crop", crop, "+repage", path], env=self.env, check=True,
                       capture_output=True)
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        return Shot(path, 800, 600, rgb)

    # --- the process side --------------------------------------------------
    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        with open(self._log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self._xvfb:
            self._xvfb.kill()
            self._xvfb.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def stage(remove=(), replace=None):
    """A fresh working folder holding images/, sounds/ and an empty txtfiles/.
    remove: paths under it to delete; replace: {path: bytes} to overwrite."""
    check(BINARY and os.path.exists(BINARY), "OVALON_BINARY is not the game binary")
    check(os.path.exists(os.path.join(DATA_DIR, "images", "test.dat")),
          "the staged data folder has no images/test.dat")
    workdir = tempfile.mkdtemp(prefix="ovalon-e2e-")
    for sub in ("images", "sounds"):
        shutil.copytree(os.path.join(DATA_DIR, sub), os.path.join(workdir, sub))
    os.mkdir(os.path.join(workdir, "txtfiles"))
    for path in remove:
        os.remove(os.path.join(workdir, path))
    for path, data in (replace or {}).items():
        with open(os.path.join(workdir, path), "wb") as f:
            f.write(data)
    return workdir


def die_with_parent():
    # A test killed at its time-out must not leave its server holding a display
    # number: servers started with -displayfd make no lock file to free it.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(w,), preexec_fn=die_with_parent,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def start(workdir=None, display=True, env=None):
    """Starts the game in workdir (a fresh stage() when None) on a new Xvfb.
    display=False starts it with no X display at all."""
    workdir = workdir or stage()
    xvfb, disp = start_xvfb() if display else (None, "")
    run_env = dict(os.environ, **(env or {}))
    run_env.pop("DISPLAY", None)
    if display:
        run_env["DISPLAY"] = disp
    log_path = os.path.join(workdir, "stderr.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([BINARY], cwd=workdir, env=run_env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
    return Game(workdir, disp, xvfb, proc, log_path)


def end_intro(game):
    """Presses a key that ends the opening scene, and waits for the menu to draw."""
    game.key("space")
    time.sleep(0.5)
