"""The disk cache of RDAP bootstrap files, against scripted HTTP servers
(http_server.py), inside a private network namespace: what is kept and for
how long, a cached copy standing in when the bootstrap host fails, and
files planted in the cache folder, which are never trusted. The cache lives
in $XDG_CACHE_HOME, so these rows are for the Linux program (Wine keeps its
own %LOCALAPPDATA%)."""

from __future__ import annotations

import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
from typing import Callable

import harness
from http_server import HttpServer, Reply, bootstrap, rdap
from test_rdap_netns import AUTNUM

LOOKUP = ["--rdap", "--verbose", "as64500"]
ANSWER = b"Name: EXAMPLE-AS\n"


class CacheCase(unittest.TestCase):
    maxDiff = 4000

    def setUp(self) -> None:
        if harness.under_wine():
            self.skipTest("XDG_CACHE_HOME is not the Windows cache folder")
        self.cache = tempfile.mkdtemp(prefix="whois-cache-e2e-")
        self.addCleanup(shutil.rmtree, self.cache, True)
        self.rir = HttpServer({"/rir/autnum/64500": rdap(AUTNUM)})
        self.addCleanup(self.rir.stop)

    def boot_file(self, cache_control: str | None = "max-age=600") -> Reply:
        """asn.json naming the RDAP server for 64496-64511."""
        boot = bootstrap([["64496-64511"], [self.rir.origin + "/rir/"]])
        if cache_control is None:
            del boot.headers["Cache-Control"]
        else:
            boot.headers["Cache-Control"] = cache_control
        return boot

    def lookup(self, boot_url: str, status: int = 0) -> bytes:
        """One run; returns its standard output (with --verbose)."""
        out, err, got = harness.run_whois(LOOKUP, {"WHOIS_RDAP_BOOTSTRAP": boot_url, "XDG_CACHE_HOME": self.cache})
        self.assertEqual((status, b""), (got, err), out)
        self.assertIn(ANSWER, out)
        return out

    def cached_files(self) -> list[str]:
        return sorted(os.path.join(d, f) for d, _, fs in os.walk(self.cache) for f in fs)

    def the_cached_file(self) -> str:
        files = self.cached_files()
        self.assertEqual(1, len(files), files)
        return files[0]

    def age(self, path: str) -> None:
        """Makes a cache file stale: its first line holds its end of life."""
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(re.sub(rb"^(\S+) \d+", rb"\1 1000", data))


class Lifetimes(CacheCase):
    def test_file_without_cache_headers_is_kept(self) -> None:
        srv = HttpServer({"/boot/asn.json": self.boot_file(None)})
        self.addCleanup(srv.stop)
        for _ in range(2):
            self.lookup(srv.boot)
        self.assertEqual(["/boot/asn.json"], srv.paths())
        # For a day, by the end of life on its first line.
        with open(self.the_cached_file(), "rb") as f:
            expires = int(f.readline().split()[1])
        self.assertAlmostEqual(time.time() + 86400, expires, delta=120)

    def test_stale_copy_serves_when_the_refresh_fails(self) -> None:
        # The bootstrap host stops answering, answers with an error, or sends
        # something that is not a bootstrap registry.
        failures = {
            "host down": (None, rb"Cannot fetch [^\n]*/asn\.json: [^\n]+\.\n"),
            "error status": (Reply(b"busy", 503), rb"Cannot fetch [^\n]*/asn\.json: HTTP 503 [^\n]*\.\n"),
            "not a registry": (Reply(b'{"services": 7}'),
                               rb"The bootstrap file asn\.json is not an RDAP bootstrap registry\.\n"),
        }
        for name, (reply, said) in failures.items():
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.cache, "whois"), ignore_errors=True)
                srv = HttpServer({"/boot/asn.json": self.boot_file()})
                self.lookup(srv.boot)
                self.age(self.the_cached_file())
                if reply is None:
                    srv.stop()
                else:
                    srv.routes["/boot/asn.json"] = reply
                out = self.lookup(srv.boot)
                srv.stop()
                self.assertRegex(out, re.compile(
                    rb"Fetching the bootstrap file [^\n]*\n" + said +
                    rb"Using the cached bootstrap file [^\n]*/asn\.json, although it is out of date\.\n"))

    def test_base_urls_that_once_shared_a_folder(self) -> None:
        other = HttpServer({"/rir/autnum/64500": rdap(dict(AUTNUM, name="OTHER-AS"))})
        self.addCleanup(other.stop)
        srv = HttpServer({"/sa_b/asn.json": self.boot_file(),
                          "/sa/b/asn.json": bootstrap([["64496-64511"], [other.origin + "/rir/"]])})
        self.addCleanup(srv.stop)
        self.lookup(srv.origin + "/sa_b/")
        out, err, status = harness.run_whois(["--rdap", "as64500"], {"WHOIS_RDAP_BOOTSTRAP": srv.origin + "/sa/b/",
                                                                     "XDG_CACHE_HOME": self.cache})
        self.assertEqual((0, b""), (status, err))
        self.assertIn(b"Name: OTHER-AS\n", out)
        self.assertEqual(["/sa_b/asn.json", "/sa/b/asn.json"], srv.paths())
        self.assertEqual(2, len(self.cached_files()))


class PlantedFiles(CacheCase):
    """Whatever stands at a cache path and was not written there by the
    program is the user's: it is left as it is, every run fetches, and
    --verbose says once that the cache is not used. A damaged entry of the
    program's own is fetched again and replaced."""

    def lookup_twice_around(self, plant: Callable[[str], object]) -> tuple[list[bytes], HttpServer]:
        """A lookup that fills the cache, plant(file), then two more."""
        srv = HttpServer({"/boot/asn.json": self.boot_file()})
        self.addCleanup(srv.stop)
        self.lookup(srv.boot)
        plant(self.the_cached_file())
        started = time.monotonic()
        outs = [self.lookup(srv.boot) for _ in range(2)]
        self.assertLess(time.monotonic() - started, 20)
        return outs, srv

    def check_left_alone(self, plant: Callable[[str], str], kind: str = "file") -> None:
        planted: list[tuple[str, os.stat_result]] = []

        def plant_and_note(path: str) -> None:
            target = plant(path)
            planted.append((target, os.lstat(target)))

        outs, srv = self.lookup_twice_around(plant_and_note)
        target, before = planted[0]
        self.assertEqual(["/boot/asn.json"] * 3, srv.paths())
        after = os.lstat(target)
        self.assertEqual((before.st_ino, before.st_mode, before.st_mtime_ns),
                         (after.st_ino, after.st_mode, after.st_mtime_ns))
        said = f"Not using the cache: {target} is no {kind} this program made.\n".encode()
        for out in outs:
            self.assertEqual(1, out.count(said), out)

    def test_symlink_to_a_good_copy(self) -> None:
        decoy = os.path.join(self.cache, "decoy")

        def plant(path: str) -> str:
            shutil.copyfile(path, decoy)
            os.chmod(decoy, 0o600)
            os.remove(path)
            os.symlink(decoy, path)
            return path

        self.check_left_alone(plant)
        with open(decoy, "rb") as f:  # nothing was written through the link
            self.assertIn(b"64496-64511", f.read())

    def test_fifo(self) -> None:
        def plant(path: str) -> str:
            os.remove(path)
            os.mkfifo(path, 0o600)
            return path

        self.check_left_alone(plant)

    def test_file_others_may_write(self) -> None:
        def plant(path: str) -> str:
            os.chmod(path, 0o666)
            return path

        self.check_left_alone(plant)

    def test_file_of_another_user(self) -> None:
        if os.geteuid() != 0:
            self.skipTest("only root can give a file away")

        def plant(path: str) -> str:
            os.chown(path, 1, 1)
            return path

        self.check_left_alone(plant)

    def test_folder_linked_elsewhere(self) -> None:
        decoy = os.path.join(self.cache, "decoy")

        def plant(path: str) -> str:
            folder = os.path.dirname(path)
            os.rename(folder, decoy)
            os.symlink(decoy, folder)
            return folder

        self.check_left_alone(plant, "folder")
        self.assertEqual(1, len(os.listdir(decoy)))

    def test_corrupt_entry_of_its_own_is_replaced(self) -> None:
        def plant(path: str) -> None:
            with open(path, "rb") as f:
                head = f.readline()
            with open(path, "wb") as f:
                f.write(head + b'{"services": [[["64496-64511"], ["http://127.0.0.1:9/"]]')

        outs, srv = self.lookup_twice_around(plant)
        self.assertEqual(["/boot/asn.json"] * 2, srv.paths())
        st = os.lstat(self.the_cached_file())
        self.assertTrue(stat.S_ISREG(st.st_mode))
        self.assertEqual(0o600, st.st_mode & 0o777)
        self.assertNotIn(b"Not using the cache", b"".join(outs))

    def test_file_or_link_where_its_folder_goes(self) -> None:
        # $XDG_CACHE_HOME/whois is the user's file, or a link to a folder of
        # the user's: it stays as it is and the lookups run without a cache.
        mine = os.path.join(self.cache, "mine")
        os.mkdir(mine, 0o700)

        def write_notes(path: str) -> None:
            with open(path, "wb") as f:
                f.write(b"notes\n")

        for name, plant in (("file", write_notes), ("link", lambda p: os.symlink(mine, p))):
            with self.subTest(name):
                whois_dir = os.path.join(self.cache, "whois")
                plant(whois_dir)
                srv = HttpServer({"/boot/asn.json": self.boot_file()})
                self.addCleanup(srv.stop)
                before = os.lstat(whois_dir)
                out = b"".join(self.lookup(srv.boot) for _ in range(2))
                after = os.lstat(whois_dir)
                self.assertEqual(["/boot/asn.json"] * 2, srv.paths())
                self.assertEqual((before.st_ino, before.st_mode, before.st_size),
                                 (after.st_ino, after.st_mode, after.st_size))
                self.assertEqual([], os.listdir(mine))
                self.assertIn(f"Not using the cache: {whois_dir} is no folder this program made.\n".encode(), out)
                os.remove(whois_dir)

    def test_folders_are_the_users_alone_whatever_the_umask(self) -> None:
        # No cache folder yet: ~/.cache and everything below are made 0700.
        home = os.path.join(self.cache, "home")
        os.mkdir(home)
        srv = HttpServer({"/boot/asn.json": self.boot_file()})
        self.addCleanup(srv.stop)
        env = harness.base_env({"WHOIS_RDAP_BOOTSTRAP": srv.boot, "HOME": home})
        env.pop("XDG_CACHE_HOME", None)
        was = os.umask(0)
        try:
            proc = subprocess.run(harness.whois_command() + LOOKUP, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=harness.RUN_SECONDS)
        finally:
            os.umask(was)
        self.assertEqual((0, b""), (proc.returncode, proc.stderr), proc.stdout)
        folders = [d for d, _, _ in os.walk(os.path.join(home, ".cache"))]
        self.assertGreaterEqual(len(folders), 4, folders)  # .cache, whois, rdap, the base URL's
        for folder in folders:
            self.assertEqual(0o700, os.stat(folder).st_mode & 0o777, folder)

    def test_folder_of_another_user_is_not_used(self) -> None:
        # Another user's folder cannot be made private again: every run
        # fetches, and nothing of the folder is read or written.
        if os.geteuid() != 0:
            self.skipTest("only root can give a folder away")
        srv = HttpServer({"/boot/asn.json": self.boot_file()})
        self.addCleanup(srv.stop)
        self.lookup(srv.boot)
        path = self.the_cached_file()
        os.chown(os.path.dirname(path), 1, 1)
        kept = os.stat(path)
        for _ in range(2):
            self.lookup(srv.boot)
        self.assertEqual(["/boot/asn.json"] * 3, srv.paths())
        self.assertEqual((kept.st_ino, kept.st_mtime_ns), (os.stat(path).st_ino, os.stat(path).st_mtime_ns))


if __name__ == "__main__":
    harness.main([], netns=True)
