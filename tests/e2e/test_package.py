"""The Debian package as a player on a fresh Debian 12 meets it: CPack makes it
from the install step; in a fresh root made by debootstrap, apt-get installs it
with its dependencies, a new user starts the game from the menu's command to its
menu, and apt-get purge removes every file it brought, leaving the player's
working folder alone.

Needs root (chroot) and debootstrap, and reaches Debian's mirror. The fresh root
is made once and kept as a tarball in ~/.cache/kestrum-ovalon-tests, with the
packages apt fetched, so later runs only unpack it.
"""

import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import installed
from harness import check

CPACK = os.environ.get("CPACK_COMMAND", "cpack")
SUITE = "bookworm"
CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                     "kestrum-ovalon-tests")
PLAYER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"


def run(*command, **kw):
    out = subprocess.run(list(command), capture_output=True, text=True, **kw)
    check(out.returncode == 0, "%s failed (%d): %s" % (" ".join(command), out.returncode,
                                                       (out.stdout + out.stderr)[-3000:]))
    return out.stdout


def in_root(root, *command):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
           "LC_ALL": "C"}
    return run("/usr/sbin/chroot", root, *command, env=env)


def make_package(tmp):
    out = os.path.join(tmp, "package")
    run(CPACK, "-G", "DEB", "-B", out, cwd=installed.BUILD_DIR)
    debs = glob.glob(os.path.join(out, "kestrum-ovalon_*.deb"))
    check(len(debs) == 1, "cpack made %r" % debs)
    deb = debs[0]
    fields = run("dpkg-deb", "-f", deb, "Package", "Section", "Depends")
    check("Package: kestrum-ovalon\n" in fields and "Section: games\n" in fields,
          "package fields: %s" % fields)
    check("liballegro4.4" in fields and "libgif7" in fields and "libfreetype6" in fields,
          "the dependencies miss a library: %s" % fields)
    contents = run("dpkg-deb", "-c", deb)
    for path in ("./usr/games/kestrum-ovalon", "./usr/lib/games/kestrum-ovalon/kestrum-ovalon",
                 "./usr/share/games/kestrum-ovalon/images/test.dat",
                 "./usr/share/applications/kestrum-ovalon.desktop"):
        check(" %s" % path in contents, "the package has no %s" % path)
    return deb


def fresh_root(tmp):
    """A fresh Debian root in tmp, from the cached tarball, made first if need be."""
    os.makedirs(CACHE, exist_ok=True)
    tarball = os.path.join(CACHE, "%s-minbase.tar" % SUITE)
    with open(os.path.join(CACHE, "lock"), "w") as lock:
        # Builds run side by side make the tarball once.
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(tarball):
            made = tempfile.mkdtemp(dir=CACHE, prefix="debootstrap-")
            try:
                run("debootstrap", "--variant=minbase", SUITE, made)
                run("tar", "-C", made, "-cf", tarball + ".part", ".")
                os.rename(tarball + ".part", tarball)
            finally:
                shutil.rmtree(made, ignore_errors=True)
    root = os.path.join(tmp, "root")
    os.mkdir(root)
    run("tar", "-C", root, "-xf", tarball)
    os.chmod(root, 0o755)  # its / as Debian has it, whatever folder it was made in
    return root


def archives(root, save):
    """Carries the packages apt fetched between runs; save takes them out of root."""
    cache = os.path.join(CACHE, "archives")
    inside = os.path.join(root, "var", "cache", "apt", "archives")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(CACHE, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        src, dst = (inside, cache) if save else (cache, inside)
        for deb in glob.glob(os.path.join(src, "*.deb")):
            if not os.path.exists(os.path.join(dst, os.path.basename(deb))):
                shutil.copy2(deb, dst)


def play_once(root):
    """A new user starts the game to its menu and quits it."""
    in_root(root, "useradd", "--create-home", "player")
    uid = in_root(root, "id", "-u", "player").strip()
    gid = in_root(root, "id", "-g", "player").strip()
    command = ["/usr/sbin/chroot", "--userspec=%s:%s" % (uid, gid), root, "kestrum-ovalon"]
    env = {"HOME": "/home/player", "PATH": PLAYER_PATH}
    with installed.start(command, env, cwd="/") as game:
        installed.to_menu(game, "package-menu")
        installed.quit_from_menu(game)
    work = os.path.join(root, "home", "player", ".local", "share", "kestrum-ovalon")
    for sub in ("images", "sounds"):
        target = os.readlink(os.path.join(work, sub))
        check(target == "/usr/share/games/kestrum-ovalon/" + sub,
              "%s links to %s" % (sub, target))
    check(os.path.isdir(os.path.join(work, "txtfiles")), "the working folder has no txtfiles/")
    return work


def main():
    if os.geteuid() != 0 or not shutil.which("debootstrap"):
        print("skipped: making a fresh Debian root needs root and debootstrap")
        sys.exit(77)
    tmp = tempfile.mkdtemp(prefix="ovalon-package-")
    try:
        deb = make_package(tmp)
        root = fresh_root(tmp)
        shutil.copy(deb, os.path.join(root, "tmp"))
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
        archives(root, save=False)
        in_root(root, "apt-get", "update", "-q")
        in_root(root, "apt-get", "install", "-y", "-q", "/tmp/" + os.path.basename(deb))
        archives(root, save=True)
        brought = in_root(root, "dpkg-query", "-L", "kestrum-ovalon").split("\n")
        files = [p for p in brought if p and not os.path.isdir(root + p)]
        check("/usr/games/kestrum-ovalon" in files, "dpkg does not list the launcher")

        work = play_once(root)

        in_root(root, "apt-get", "purge", "-y", "-q", "kestrum-ovalon")
        status = subprocess.run(["/usr/sbin/chroot", root, "dpkg-query", "-W",
                                 "-f=${db:Status-Status}", "kestrum-ovalon"],
                                capture_output=True, text=True).stdout
        check(status in ("", "not-installed"), "after purge the package is %r" % status)
        left = [p for p in files if os.path.lexists(root + p)]
        check(not left, "purge left %r" % left)
        for folder in ("/usr/share/games/kestrum-ovalon", "/usr/lib/games/kestrum-ovalon",
                       "/usr/share/doc/kestrum-ovalon"):
            check(not os.path.exists(root + folder), "purge left the folder " + folder)
        check(os.path.isdir(os.path.join(work, "txtfiles")),
              "removing the package took the player's working folder")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
