"""The installed game as a player and a packager meet it: cmake --install into a
temporary DESTDIR lays out the launcher, the program, the read-only data, a valid
desktop entry, icons, AppStream metainfo and a manual page; the launcher, with a
fresh HOME, prepares the working folder and starts the game to its menu; a second
install's launcher, as an upgrade, relinks the pictures and keeps the player's
best times; a working folder that cannot be made or prepared stops the launcher
with one line naming it and status 2, leaving a player's txtfiles/ alone."""

import gzip
import os
import shutil
import stat
import struct
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import harness
import installed
from harness import check

PLAYER_TABLE = b"ANNA\t95\nBOB\t130\n"


def run(*command, **kw):
    return subprocess.run(list(command), capture_output=True, text=True, **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def snapshot(folder):
    """Every file under folder with its size and modification time."""
    files = {}
    for top, _, names in os.walk(folder):
        for n in names:
            st = os.stat(os.path.join(top, n))
            files[os.path.relpath(os.path.join(top, n), folder)] = (st.st_size, st.st_mtime_ns)
    return files


def installed_files(root, prefix):
    """The layout of one install under root (DESTDIR + prefix) and its validators."""
    launcher = os.path.join(root, "games", "kestrum-ovalon")
    check(os.access(launcher, os.X_OK), "no launcher in games/")
    check(os.access(os.path.join(root, "lib", "games", "kestrum-ovalon", "kestrum-ovalon"),
                    os.X_OK), "no program in lib/games/kestrum-ovalon/")
    data = os.path.join(root, "share", "games", "kestrum-ovalon")
    for f in ("images/test.dat", "images/ActionIs.ttf", "images/fly.gif", "sounds/storm.wav"):
        check(os.path.isfile(os.path.join(data, f)), "the data folder has no " + f)
    for top, dirs, names in os.walk(data):
        for n in dirs + names:
            mode = os.stat(os.path.join(top, n)).st_mode
            check(not mode & (stat.S_IWGRP | stat.S_IWOTH),
                  "%s is writable by others" % os.path.join(top, n))

    share = os.path.join(root, "share")
    desktop = os.path.join(share, "applications", "kestrum-ovalon.desktop")
    out = run("desktop-file-validate", desktop)
    check(out.returncode == 0 and not out.stdout.strip(),
          "desktop-file-validate: %s" % (out.stdout + out.stderr))
    with open(desktop) as f:
        entry = f.read()
    check("Exec=%s/games/kestrum-ovalon\n" % prefix in entry, "Exec is not the launcher of %s"
          % prefix)
    check("Categories=Game;ArcadeGame;\n" in entry, "the entry is not an arcade game")
    check("Icon=kestrum-ovalon\n" in entry, "the entry names another icon")

    metainfo = os.path.join(share, "metainfo", "org.example.kestrum_ovalon.metainfo.xml")
    out = run("appstreamcli", "validate", "--no-net", metainfo)
    check(out.returncode == 0, "appstreamcli validate: %s" % (out.stdout + out.stderr))
    captions = [c.text for c in ET.parse(metainfo).iter("caption")]
    check(captions and all(captions), "the metainfo's screenshots have no captions")

    icons = os.path.join(share, "icons", "hicolor")
    for size in (48, 128):
        png = os.path.join(icons, "%dx%d" % (size, size), "apps", "kestrum-ovalon.png")
        check(png_size(png) == (size, size), "%s is not %d by %d" % (png, size, size))
    svg = ET.parse(os.path.join(icons, "scalable", "apps", "kestrum-ovalon.svg")).getroot()
    check(svg.tag.endswith("svg") and svg.get("viewBox"), "the scalable icon is no SVG")

    with gzip.open(os.path.join(share, "man", "man6", "kestrum-ovalon.6.gz"), "rt") as f:
        page = f.read()
    out = run("groff", "-man", "-ww", "-z", "-Tutf8", input=page)
    check(out.returncode == 0 and not out.stderr, "groff warns: %s" % out.stderr)
    for section in ("KEYS", "RULES", "FILES", "ENVIRONMENT", '"EXIT STATUS"'):
        check(".SH %s\n" % section in page, "the manual page has no %s section" % section)
    check("%s/share/games/kestrum-ovalon" % prefix in page,
          "the manual page does not name the data folder of %s" % prefix)
    return launcher, os.path.realpath(data)


def player_env(home, **more):
    """What a desktop session gives the launcher: no XDG_DATA_HOME unless asked."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home}
    # The sanitized build's settings are the test run's, not the player's.
    env.update((k, v) for k, v in os.environ.items() if k.endswith("SAN_OPTIONS"))
    env.update(more)
    return env


def linked_to(work, data):
    for sub in ("images", "sounds"):
        path = os.path.join(work, sub)
        check(os.path.islink(path) and os.readlink(path) == os.path.join(data, sub),
              "%s does not link to %s" % (path, os.path.join(data, sub)))


def play_and_upgrade(tmp, first, second):
    """A fresh HOME, the first install's game to its menu; then the second install
    (an upgrade) with the same HOME: links renewed, the best times kept."""
    (launcher1, data1), (launcher2, data2) = first, second
    home = os.path.join(tmp, "home of a player")
    os.mkdir(home)
    work = os.path.join(home, ".local", "share", "kestrum-ovalon")
    before = (snapshot(data1), snapshot(data2))

    with installed.start([launcher1], player_env(home), cwd="/") as game:
        installed.to_menu(game, "install-menu")
        installed.quit_from_menu(game)
    linked_to(work, data1)
    tables = os.path.join(work, "txtfiles")
    check(os.listdir(tables) == [], "txtfiles/ is not empty after the first start")

    # The player's tables, and a note of their own beside them.
    with open(os.path.join(tables, "ovalon1.txt"), "wb") as f:
        f.write(PLAYER_TABLE)
    with open(os.path.join(tables, "my notes"), "wb") as f:
        f.write(b"beat BOB")
    inode = os.stat(tables).st_ino

    with installed.start([launcher2], player_env(home), cwd="/") as game:
        installed.to_menu(game, "install-menu-upgraded")
        installed.quit_from_menu(game)
    linked_to(work, data2)
    check(os.stat(tables).st_ino == inode, "txtfiles/ was replaced")
    check(sorted(os.listdir(tables)) == ["my notes", "ovalon1.txt"],
          "txtfiles/ holds %r" % os.listdir(tables))
    with open(os.path.join(tables, "ovalon1.txt"), "rb") as f:
        check(f.read() == PLAYER_TABLE, "the player's table changed")
    check((snapshot(data1), snapshot(data2)) == before, "the installed data changed")


def prepared_without_display(launcher, env):
    """Runs the launcher where the game cannot open its window: the folder is
    prepared, then the game stops with its own line and status 2."""
    out = run(launcher, env=env, cwd="/")
    check(out.returncode == 2 and "display" in out.stderr.lower(),
          "without a display: status %d, %r" % (out.returncode, out.stderr))


def where_the_folder_goes(tmp, launcher, data):
    home = tempfile.mkdtemp(dir=tmp)
    xdg = os.path.join(tmp, "data home")
    prepared_without_display(launcher, player_env(home, XDG_DATA_HOME=xdg))
    linked_to(os.path.join(xdg, "kestrum-ovalon"), data)
    check(not os.path.exists(os.path.join(home, ".local")), "the default folder was made too")

    # A relative data home is not one.
    prepared_without_display(launcher, player_env(home, XDG_DATA_HOME="relative/data"))
    linked_to(os.path.join(home, ".local", "share", "kestrum-ovalon"), data)

    # The older play command left copies of images/ and sounds/: they become links.
    home = tempfile.mkdtemp(dir=tmp)
    work = os.path.join(home, ".local", "share", "kestrum-ovalon")
    for sub in ("images", "sounds"):
        shutil.copytree(os.path.join(data, sub), os.path.join(work, sub))
    os.mkdir(os.path.join(work, "txtfiles"))
    with open(os.path.join(work, "txtfiles", "ovalon2.txt"), "wb") as f:
        f.write(PLAYER_TABLE)
    prepared_without_display(launcher, player_env(home))
    linked_to(work, data)
    with open(os.path.join(work, "txtfiles", "ovalon2.txt"), "rb") as f:
        check(f.read() == PLAYER_TABLE, "the player's table changed")


def as_player(command):
    """Root may write anywhere, so a read-only HOME is tried as nobody."""
    if os.geteuid() != 0:
        return command
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *command]


def refused(launcher, env, path, what):
    out = run(*as_player([launcher]), env=env, cwd="/")
    lines = out.stderr.strip().splitlines()
    check(out.returncode == 2, "%s: status %d, want 2 (%r)" % (what, out.returncode, out.stderr))
    check(len(lines) == 1 and lines[0].startswith("kestrum-ovalon: cannot start: ")
          and path in lines[0], "%s: want one line naming %s, got %r" % (what, path, out.stderr))


def folders_that_cannot_be(tmp, launcher):
    def home_with(layout):
        """A HOME holding the given files (bytes) and folders (None)."""
        home = tempfile.mkdtemp(dir=tmp)
        os.chmod(home, 0o755)
        for rel, content in layout.items():
            path = os.path.join(home, rel)
            if content is None:
                os.makedirs(path)
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(content)
        return home

    work = ".local/share/kestrum-ovalon"
    tables = {work + "/txtfiles/ovalon1.txt": PLAYER_TABLE}
    cases = [
        # (what, layout, what the line names, read-only folder)
        ("HOME read-only", {}, work, ""),
        ("a file where the folder should be", {work: b"not a folder"}, work, None),
        ("a file where .local should be", {".local": b"not a folder"}, work, None),
        ("a file where txtfiles/ should be", {work + "/txtfiles": b"x"}, work + "/txtfiles",
         None),
        ("a read-only working folder", tables, work + "/images", work),
    ]
    for what, layout, named, read_only in cases:
        home = home_with(layout)
        if read_only is not None:
            os.chmod(os.path.join(home, read_only), 0o555)
        refused(launcher, player_env(home), os.path.join(home, named), what)
        for rel, content in layout.items():
            path = os.path.join(home, rel)
            if content is not None:
                with open(path, "rb") as f:
                    check(f.read() == content, "%s: %s changed" % (what, rel))
        if read_only == "":
            check(os.listdir(home) == [], "%s: something was made in HOME" % what)

    out = run(launcher, env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")}, cwd="/")
    check(out.returncode == 2 and len(out.stderr.strip().splitlines()) == 1
          and "HOME" in out.stderr, "no HOME: status %d, %r" % (out.returncode, out.stderr))


def main():
    tmp = tempfile.mkdtemp(prefix="ovalon-install-")
    try:
        # Others must reach the launcher for the read-only cases run as nobody.
        os.chmod(tmp, 0o755)
        first = installed_files(installed.install(os.path.join(tmp, "root")), "/usr")
        # A second install, elsewhere, stands for an upgrade that moved the data.
        second = installed_files(installed.install(os.path.join(tmp, "root2"), "/opt/ovalon"),
                                 "/opt/ovalon")
        play_and_upgrade(tmp, first, second)
        where_the_folder_goes(tmp, *first)
        folders_that_cannot_be(tmp, first[0])
    finally:
        # Folders made read-only for the refused cases are opened again first.
        for top, dirs, _ in os.walk(tmp):
            for d in dirs:
                os.chmod(os.path.join(top, d), 0o755)
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
