"""End-to-end harness: the real game binary in its own Xvfb, driven with xdotool.

    import harness
    with harness.start() as game:          # stages a data folder, starts Xvfb and the game
        game.wait_window()                 # the game's window is mapped
        game.key("space")                  # a tap, for what the game reads from its key buffer
        game.keydown("Left"); game.keyup("Left")
        game.move(300, 450)                # window coordinates
        shot = game.screenshot("menu")     # PNG of the window, kept in OVALON_ARTIFACTS
        shot.pixel(10, 20)                 # (r, g, b) at window coordinates
        rc = game.wait_exit()              # exit status, or None on time-out
        game.stderr()                      # everything the game wrote to its terminal

A test never sleeps before a look: it waits for what it wants to see, with a
generous deadline, and holds a key or button until the game has taken it in:

        game.hold_key("Return", until=lambda: playing(game.screenshot("x")))
        game.hold_key("Escape")            # held while the game thread sleeps WAIT_SLEEPS times
        game.press_button(300, 450, until=...)  # window coordinates
        shot = game.screenshot_until("menu", lambda shot: ...)
        with game.stopped(): ...           # the game held still while the test looks
        harness.wait_until(lambda: ..., "what was awaited")

Everything a test starts (Xvfb, the game) runs in a process group of its own and
is ended, with its folder and X socket, when the `with` block ends, also on failure.

Environment, set by ctest: OVALON_BINARY (the game), OVALON_DATA_DIR (the staged
images/ and sounds/), OVALON_ARTIFACTS (where screenshots go).
"""

import atexit
import contextlib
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
TEST_NAME = os.path.splitext(os.path.basename(sys.argv[0]))[0].replace("test_", "", 1)

# A loaded machine may keep the game off the processor for seconds; every wait
# for the game gives it this long.
LONG_WAIT = 60

# Each pass of a screen sleeps at least once, so the sleeps of the game's main
# thread (its voluntary context switches) run at the game's own speed: a key
# held while it sleeps this many times has been held for several passes.
WAIT_SLEEPS = 40

# Xvfb repeats a held key after 660 ms, 25 times a second: a key held this
# long has been repeated a score of times.
PAST_AUTO_REPEAT = 1.5

# A tool talking to the X server (xdotool, import, xdpyinfo) that has not
# answered in this long never will: once, under load, an xdotool search hung.
X_ANSWER = 20


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def wait_until(pred, what, timeout=LONG_WAIT, poll=0.05):
    """Polls pred every poll s until it holds; fails naming what was awaited
    after timeout s."""
    end = time.monotonic() + timeout
    while True:
        value = pred()
        if value:
            return value
        if time.monotonic() > end:
            fail("%s: not within %d s" % (what, timeout))
        time.sleep(poll)


class Shot:
    """A screenshot of the game's window, with its pixels for reading."""

    def __init__(self, path, width, height, rgb):
        self.path, self.width, self.height, self._rgb = path, width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self._rgb[i:i + 3])

    def count(self, colour, box=None, tolerance=0, step=1):
        """How many pixels within box (x0, y0, x1, y1 inclusive), every step-th
        along and down, have this colour."""
        x0, y0, x1, y1 = box or (0, 0, self.width - 1, self.height - 1)
        n = 0
        for y in range(y0, y1 + 1, step):
            for x in range(x0, x1 + 1, step):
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
        """An xdotool command; a search that gets no answer in X_ANSWER s finds
        nothing (its caller looks again), any other command fails the test."""
        try:
            out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                 text=True, timeout=X_ANSWER)
        except subprocess.TimeoutExpired:
            if args[0] == "search":
                return ""
            fail("xdotool %s: no answer within %d s" % (" ".join(args), X_ANSWER))
        return out.stdout.strip()

    def wait_window(self, timeout=LONG_WAIT):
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
                              capture_output=True, text=True, timeout=X_ANSWER).stdout.rstrip("\n")

    def origin(self):
        geo = self.xdotool("getwindowgeometry", "--shell", self.window)
        vals = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
        return int(vals["X"]), int(vals["Y"])

    def key(self, *names, delay_ms=60):
        """Key presses the game takes from its key buffer (a tap is never lost there)."""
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

    @contextlib.contextmanager
    def stopped(self):
        """The game stopped (SIGSTOP) while the test looks at length: on a slow
        machine a level would otherwise play on while the test thinks."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.proc.pid, signal.SIGCONT)

    def run_stopped(self, sleeps):
        """Inside stopped(): lets the game go on until its main thread has slept
        `sleeps` more times, and stops it again."""
        since = self.sleeps()
        os.kill(self.proc.pid, signal.SIGCONT)
        try:
            wait_until(lambda: self.proc.poll() is not None or self.sleeps() >= since + sleeps,
                       "the game going on for %d sleeps" % sleeps, poll=0.002)
        finally:
            os.kill(self.proc.pid, signal.SIGSTOP)

    def sleeps(self):
        """How often the game's main thread has gone to sleep so far."""
        try:
            with open("/proc/%d/task/%d/status" % (self.proc.pid, self.proc.pid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        return int(line.split()[1])
        except OSError:
            pass
        fail("the game is gone (status %s)" % self.proc.poll())

    def some_passes(self, what):
        """Waits while the game's main thread sleeps WAIT_SLEEPS times."""
        since = self.sleeps()
        wait_until(lambda: self.proc.poll() is not None or self.sleeps() >= since + WAIT_SLEEPS,
                   "the game running some passes with " + what)
        check(self.proc.poll() is None, "the game ended (status %s) with %s"
              % (self.proc.returncode, what))

    def _held(self, what, until):
        if until is None:
            self.some_passes(what)
        else:
            wait_until(until, "what %s does" % what)

    def hold_key(self, name, until=None):
        """Holds a key until until() holds (what it does shows), or for some
        passes of the game when there is nothing to see while it is down."""
        self.keydown(name)
        try:
            self._held(name + " held", until)
        finally:
            self.keyup(name)

    def press_button(self, x, y, until=None):
        """The left button pressed at (x, y) once the game has sampled the pointer
        there, held as hold_key holds a key, and let go."""
        self.move(x, y)
        self.some_passes("the pointer at %d,%d" % (x, y))
        self.xdotool("mousedown", "1")
        try:
            self._held("the button at %d,%d" % (x, y), until)
        finally:
            self.xdotool("mouseup", "1")

    def screenshot(self, name):
        """Kept as <test>-<name>.png: the tests run side by side and share the
        folder. Read from the game's own folder, where no other test writes."""
        os.makedirs(ARTIFACTS, exist_ok=True)
        if not name.startswith(TEST_NAME + "-"):
            name = "%s-%s" % (TEST_NAME, name)
        path = os.path.join(ARTIFACTS, name + ".png")
        taken = os.path.join(self.workdir, "screenshot.png")
        ox, oy = self.origin()
        crop = "800x600+%d+%d" % (ox, oy)
        subprocess.run(["import", "-display", self.display, "-window", "root",
                        "-crop", crop, "+repage", taken], env=self.env, check=True,
                       capture_output=True, timeout=X_ANSWER)
        rgb = subprocess.run(["convert", taken, "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        shutil.move(taken, path)
        return Shot(path, 800, 600, rgb)

    def screenshot_until(self, name, pred, timeout=LONG_WAIT):
        """Screenshots until one passes pred; returns it."""
        end = time.monotonic() + timeout
        while True:
            check(self.proc.poll() is None, "the game ended while waiting for " + name)
            shot = self.screenshot(name)
            if pred(shot):
                return shot
            if time.monotonic() > end:
                fail("no %s within %d s (see %s)" % (name, timeout, shot.path))
            time.sleep(0.1)

    def steady_screenshot(self, name, box=None, timeout=LONG_WAIT):
        """A screenshot of a picture that stands still: two looks in a row agree
        (within box)."""
        last = [self.screenshot(name)]

        def same(shot):
            agree = not shot.differs(last[0], box)
            last[0] = shot
            return agree
        return self.screenshot_until(name, same, timeout)

    # --- the process side --------------------------------------------------
    def wait_exit(self, timeout=LONG_WAIT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def threads(self):
        """Where each thread of the game waits now (kernel wait channel and system
        call), for the message of a test that gave up waiting for it."""
        out = []
        try:
            for tid in sorted(os.listdir("/proc/%d/task" % self.proc.pid), key=int):
                base = "/proc/%d/task/%s/" % (self.proc.pid, tid)
                with open(base + "wchan") as f:
                    wchan = f.read().strip()
                with open(base + "syscall") as f:
                    call = f.read().split()[0]
                out.append("%s:%s/%s" % (tid, wchan, call))
        except OSError:
            pass
        return " ".join(out) or "gone"

    def stderr(self):
        with open(self._log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        end_group(self.proc)
        if self._xvfb:
            stop_xvfb(self._xvfb, self.display)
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


# What this process started and has not ended yet; ended at exit whatever happens.
_running = []


def end_group(proc):
    """Ends a process started in a session of its own, with all its children."""
    if proc in _running:
        _running.remove(proc)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def stop_xvfb(xvfb, display):
    """Ends an X server and removes its socket and lock should it leave them."""
    if xvfb in _running:
        _running.remove(xvfb)
    if xvfb.poll() is None:
        xvfb.terminate()
        try:
            xvfb.wait(LONG_WAIT)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
    number = display.lstrip(":")
    for path in ("/tmp/.X11-unix/X" + number, "/tmp/.X%s-lock" % number):
        try:
            os.remove(path)
        except OSError:
            pass


def _end_all():
    for proc in list(_running):
        if getattr(proc, "display", None):
            stop_xvfb(proc, proc.display)
        else:
            end_group(proc)


atexit.register(_end_all)
# ctest ends a test that runs too long with a signal: clean up as on failure.
for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, lambda number, frame: sys.exit(128 + number))


def die_with_parent():
    # A test killed at its time-out must not leave its server holding a display
    # number: servers started with -displayfd make no lock file to free it.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start_xvfb():
    """A fresh Xvfb on a free display, once it accepts connections.

    -noreset: by default the server resets when its last client leaves (the readiness
    check, a screenshot tool) and drops a client that connects meanwhile, which the game
    took for a display that cannot be opened."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,), start_new_session=True,
                            preexec_fn=die_with_parent,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xvfb.display = ""
    _running.append(xvfb)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(r)
    xvfb.display = ":" + number.decode().strip()
    wait_until(lambda: subprocess.run(["xdpyinfo", "-display", xvfb.display],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      timeout=X_ANSWER).returncode == 0,
               "Xvfb %s accepting connections" % xvfb.display)
    return xvfb, xvfb.display


def start(workdir=None, display=True, env=None):
    """Starts the game in workdir (a fresh stage() when None) on a new Xvfb.
    display=False starts it with no X display at all."""
    workdir = workdir or stage()
    try:
        xvfb, disp = start_xvfb() if display else (None, "")
    except BaseException:
        shutil.rmtree(workdir, ignore_errors=True)
        raise
    run_env = dict(os.environ, **(env or {}))
    run_env.pop("DISPLAY", None)
    if display:
        run_env["DISPLAY"] = disp
    log_path = os.path.join(workdir, "stderr.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([BINARY], cwd=workdir, env=run_env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    _running.append(proc)
    return Game(workdir, disp, xvfb, proc, log_path)


def near(p, colour, tolerance=12):
    return all(abs(p[k] - colour[k]) <= tolerance for k in range(3))


def changed(a, b, box=None, step=4):
    """The share of sampled pixels of box (the whole window when None) that
    differ between two looks (screenshots or quicker frames)."""
    x0, y0, x1, y1 = box or (0, 0, 799, 599)
    total = differ = 0
    for y in range(y0, y1 + 1, step):
        for x in range(x0, x1 + 1, step):
            total += 1
            differ += a.pixel(x, y) != b.pixel(x, y)
    return differ / total


def on_menu(shot):
    """The main menu's picture: its sky at the top right, its grass at the bottom left."""
    return near(shot.pixel(790, 10), (90, 186, 247)) and near(shot.pixel(10, 590), (66, 158, 49))


def end_intro(game):
    """Presses a key that ends the opening scene (the scene takes it from the key
    buffer), and waits for the menu."""
    game.key("space")
    return game.screenshot_until("menu-after-intro", on_menu)
