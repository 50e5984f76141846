"""whois.exe on a real console: runs it under Wine in a private tmux server,
where Wine's console draws on a terminal, and compares the screen with what
a user must see. The Linux binary runs in the same terminal for comparison.
A helper reads the console's own cells for characters that Wine's terminal
drawing cannot show (beyond the Basic Multilingual Plane). Without --exe,
only the Linux binary is checked.

    screen_check.py --exe whois.exe --cells console_cells.exe --linux whois
    screen_check.py --linux whois

Every wait is bounded; the tmux server is this script's own and is killed
at the end.
"""

from __future__ import annotations

import argparse
import dataclasses
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
import unittest
from typing import Callable, Sequence

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import Serve, Server  # noqa: E402

WIDTH, HEIGHT = 120, 50
WAIT_SECONDS = 60
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-run.sh")


@dataclasses.dataclass
class Case:
    name: str
    args: list[str]
    reply: bytes | None = None       # one server, "s", answering this
    screen: Sequence[str | re.Pattern[str]] = ()  # expected lines
    status: int = 0
    linux: bool = True               # the Linux binary must show the same
    key_after: str | None = None     # send a key once this line is on screen
    redirect: bool = False           # standard output to a file: bytes unchanged
    queries: int | None = None       # how many queries the server must get


def usage_lines(linux: str) -> list[str]:
    proc = subprocess.run([linux, "--help"], capture_output=True, timeout=WAIT_SECONDS)
    return proc.stderr.decode().splitlines()


def wrapped(text: str) -> list[str]:
    """An ASCII line as the terminal shows it, WIDTH columns a row."""
    return [text[i:i + WIDTH] for i in range(0, len(text), WIDTH)]


SCRIPTS = ("domain:   b\u00fccher-stra\u00dfe.example\r\n"
           "greek:    \u03b1\u03b2\u03b3\u03b4 \u0391\u0398\u03a9\n"
           "cyrillic: \u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444\r\n"
           "cjk:      \u4f8b\u3048.\u30c6\u30b9\u30c8 \uc608\uc2dc\n"
           "arabic:   \u0645\u062b\u0627\u0644 hebrew: \u05d3\u05d5\u05d2\u05de\u05d4\r\n"
           "symbols:  \u20ac \u2013 \u2122 \u00a9\n")
LONG = "remarks: " + "".join(str(i % 10) for i in range(300))
# ISO-8859-1 (with Windows-1252's quotes and euro sign), then a line of UTF-8.
LEGACY = b"owner:    Tecnol\xf3gico caf\xe9 M\xfcller \x93quoted\x94 \x80 5\r\nutf-8:    b\xc3\xbccher\r\n"
# A server that tries to rewrite the screen: cursor up and erase the line,
# backspaces, a window title and the clipboard (OSC 52), C1 controls in UTF-8.
HOSTILE = (b"Registrar: Real Registrar Inc.\r\n"
           b"\x1b[1A\x1b[2KRegistrar: Fake Registrar Ltd.\r\n"
           b"Name: good\b\b\b\bevil\r\n"
           b"title\x1b]0;pwned\x07 clip\x1b]52;c;aGVsbG8=\x1b\\ c1\xc2\x9b2J\xc2\x9d2;pwned\xc2\x9c end\r\n"
           b"bell\x07 del\x7f\r\n")
HOSTILE_SHOWN = ["Registrar: Real Registrar Inc.",
                 "^[[1A^[[2KRegistrar: Fake Registrar Ltd.",
                 "Name: good^H^H^H^Hevil",
                 "title^[]0;pwned^G clip^[]52;c;aGVsbG8=^[\\ c1\ufffd2J\ufffd2;pwned\ufffd end",
                 "bell^G del^?"]
ASTRAL = "smile: \U0001F600 clef: \U0001D11E cjk: \u4f8b\u3048\n".encode() + b"latin-1: caf\xe9\n"


def cases(usage: list[str]) -> list[Case]:
    return [
        Case("utf8_in_several_scripts_crlf_and_lf", ["-h", "127.0.0.1", "-p", "{port}", "x"],
             SCRIPTS.encode(), [line.rstrip("\r") for line in SCRIPTS.split("\n")[:-1]]),
        Case("long_line_wraps", ["-h", "127.0.0.1", "-p", "{port}", "x"],
             (LONG + "\r\nafter\r\n").encode(), wrapped(LONG) + ["after"]),
        Case("answer_then_error_in_order", ["-h", "127.0.0.1", "-p", "{port}", "x"],
             b"first answer line\r\n% referto: whois -h 127.0.0.1 -p {dead} x\r\n",
             ["first answer line", "% referto: whois -h 127.0.0.1 -p {dead} x", "", "",
              "Found a referral to 127.0.0.1:{dead}.", "", re.compile(r"connect: \S.*")], status=2),
        Case("legacy_bytes_as_windows_1252", ["-h", "127.0.0.1", "-p", "{port}", "x"], LEGACY,
             ["owner:    Tecnol\u00f3gico caf\u00e9 M\u00fcller \u201cquoted\u201d \u20ac 5",
              "utf-8:    b\u00fccher"]),
        Case("legacy_bytes_redirected_unchanged", ["-h", "127.0.0.1", "-p", "{port}", "x"], LEGACY, [],
             redirect=True),
        Case("hostile_bytes_shown_not_obeyed", ["-h", "127.0.0.1", "-p", "{port}", "x"], HOSTILE,
             HOSTILE_SHOWN),
        # A C1 control in a referral's port: the line is shown visibly and
        # the referral is not followed, so the server's bytes never reach a
        # message of the program's own.
        Case("referral_with_a_c1_control_shown_not_followed", ["-h", "127.0.0.1", "-p", "{port}", "x"],
             b"first\r\n% referto: whois -h 127.0.0.1 -p x\xc2\x9b2Jy q\r\n",
             ["first", "% referto: whois -h 127.0.0.1 -p x\ufffd2Jy q"]),
        Case("hostile_bytes_redirected_unchanged", ["-h", "127.0.0.1", "-p", "{port}", "x"], HOSTILE, [],
             redirect=True),
        Case("help", ["--help"], None, usage),
        Case("slash_question_mark", ["-h", "127.0.0.1", "-p", "{port}", "/?"], b"asked\r\n", usage,
             linux=False, queries=0),
        Case("alone_on_the_console_waits_for_a_key", [], None,
             usage + ["Press any key to close this window."], status=2, linux=False,
             key_after="Press any key to close this window."),
    ]


class Terminal:
    """A private tmux server; each run gets a session of its own."""

    def __init__(self) -> None:
        self.name = f"whois-screen-{os.getpid()}"
        self.conf = tempfile.NamedTemporaryFile("w", suffix=".conf", delete=False)
        # The clipboard is on, so that an OSC 52 that got through would
        # leave a paste buffer behind.
        self.conf.write("set -g remain-on-exit on\nset -g history-limit 5000\nset -g status off\n"
                        "set -g set-clipboard on\n")
        self.conf.close()
        self.runs = 0
        self.tmp = tempfile.TemporaryDirectory()
        self.title = ""
        self.title = self.run(["true"])[2]["title"]  # what a pane is called unless told otherwise

    def tmux(self, *args: str) -> str:
        return subprocess.run(["tmux", "-L", self.name, "-f", self.conf.name, *args], check=True,
                              capture_output=True, text=True, timeout=WAIT_SECONDS).stdout

    def screen(self, session: str) -> list[str]:
        text = self.tmux("capture-pane", "-p", "-t", session, "-S", "-", "-E", "-")
        lines = [line.rstrip() for line in text.split("\n") if not line.startswith("Pane is dead")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait(self, session: str, done: Callable[[], bool], what: str) -> None:
        deadline = time.monotonic() + WAIT_SECONDS
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}:\n" + "\n".join(self.screen(session)))
            time.sleep(0.1)

    def run(self, command: list[str], key_after: str | None = None,
            stdout_file: str | None = None) -> tuple[list[str], int, dict[str, str]]:
        """Runs the command on a terminal of its own (standard output to
        stdout_file if given) and returns the screen, the exit status and
        the terminal state it changed (the title, the clipboard)."""
        self.runs += 1
        session = f"run{self.runs}"
        # The shell keeps the status (tmux's own is not always recorded); it
        # is no Windows process, so whois.exe still has its console alone.
        status_file = os.path.join(self.tmp.name, f"{session}.status")
        script = '"$@" >"$0"' if stdout_file else '"$@"'
        wrapped_command = ["sh", "-c", script + f'; echo $? >{shlex.quote(status_file)}',
                           stdout_file or "sh"] + command
        self.tmux("new-session", "-d", "-s", session, "-x", str(WIDTH), "-y", str(HEIGHT),
                  shlex.join(wrapped_command))
        if key_after is not None:
            self.wait(session, lambda: key_after in self.screen(session), repr(key_after))
            # Enter: should the terminal echo it, nothing shows.
            self.tmux("send-keys", "-t", session, "Enter")

        def ended() -> bool:
            return self.tmux("display-message", "-p", "-t", session, "#{pane_dead}").strip() == "1"

        self.wait(session, ended, "the program to end")
        lines = self.screen(session)
        changed = {}
        title = self.tmux("display-message", "-p", "-t", session, "#{pane_title}").strip()
        if title != self.title:
            changed["title"] = title
        buffers = self.tmux("list-buffers")
        if buffers:
            changed["clipboard"] = buffers
            self.tmux("delete-buffer")
        self.tmux("kill-session", "-t", session)
        with open(status_file) as f:
            return lines, int(f.read()), changed

    def close(self) -> None:
        subprocess.run(["tmux", "-L", self.name, "kill-server"], capture_output=True, timeout=WAIT_SECONDS)
        os.unlink(self.conf.name)
        self.tmp.cleanup()


def windows_path(path: str) -> str:
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class ScreenCheck(unittest.TestCase):
    maxDiff = 8000
    opts: argparse.Namespace
    term: Terminal

    def setUp(self) -> None:
        if self.opts.exe is None and not self.id().endswith(tuple(c.name for c in self.linux_cases)):
            self.skipTest("whois.exe not given")

    linux_cases: list[Case] = []

    def programs(self, case: Case) -> list[tuple[str, list[str]]]:
        progs = [("windows", [WINE_RUN, self.opts.exe])] if self.opts.exe else []
        if case.linux:
            progs.append(("linux", [self.opts.linux]))
        return progs

    def check(self, case: Case) -> None:
        dead = str(harness.free_port())
        for platform, prog in self.programs(case):
            with self.subTest(platform=platform):
                server = Server(Serve(case.reply.replace(b"{dead}", dead.encode()) if case.reply else b""))
                out_file = tempfile.NamedTemporaryFile(delete=False)
                out_file.close()
                try:
                    args = [a.replace("{port}", str(server.port)) for a in case.args]
                    screen, status, changed = self.term.run(prog + args, case.key_after,
                                                            out_file.name if case.redirect else None)
                    with open(out_file.name, "rb") as f:
                        written = f.read()
                finally:
                    server.stop()
                    os.unlink(out_file.name)
                expected = [line.replace("{dead}", dead) if isinstance(line, str) else line
                            for line in case.screen]
                # A pattern stands for the system's own wording of an error.
                expected = [got if isinstance(want, re.Pattern) and want.fullmatch(got) else want
                            for got, want in zip(screen, expected)] + expected[len(screen):]
                self.assertEqual(screen, expected)
                self.assertEqual(status, case.status, "\n".join(screen))
                self.assertEqual(changed, {}, "the answer changed the terminal's state")
                if case.redirect:
                    # The relay ends every line with LF alone; no byte is recoded.
                    self.assertEqual(written, (case.reply or b"").replace(b"\r\n", b"\n"))
                if case.queries is not None:
                    self.assertEqual(len(server.queries), case.queries)

    def test_slash_question_mark_writes_the_usage_to_standard_error(self) -> None:
        server = Server(Serve(b"asked\r\n"))
        try:
            proc = subprocess.run([WINE_RUN, self.opts.exe, "-h", "127.0.0.1", "-p", str(server.port), "/?"],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
        finally:
            server.stop()
        usage = subprocess.run([self.opts.linux, "--help"], capture_output=True, timeout=WAIT_SECONDS).stderr
        self.assertEqual((proc.stdout, proc.stderr, proc.returncode), (b"", usage, 0))
        self.assertEqual(server.queries, [])

    def test_console_cells_hold_characters_beyond_the_bmp(self) -> None:
        server = Server(Serve(ASTRAL))
        cells = tempfile.NamedTemporaryFile(suffix=".txt", delete=False)
        cells.close()
        try:
            _, status, _ = self.term.run([WINE_RUN, self.opts.cells, windows_path(cells.name),
                                          windows_path(self.opts.exe), "-h", "127.0.0.1", "-p", str(server.port),
                                          "x"])
            with open(cells.name, encoding="utf-8") as f:
                rows = f.read().split("\n")
        finally:
            server.stop()
            os.unlink(cells.name)
        self.assertEqual(status, 0)
        self.assertEqual(rows[:3], ["status 0", "smile: \U0001F600 clef: \U0001D11E cjk: \u4f8b\u3048",
                                    "latin-1: caf\u00e9"])


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", help="whois.exe; without it only the Linux binary is checked")
    parser.add_argument("--cells", help="console_cells.exe (with --exe)")
    parser.add_argument("--linux", required=True, help="the Linux binary, for comparison")
    opts, rest = parser.parse_known_args()
    os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", WINEDEBUG="-all")
    for var in ("WHOIS_HIDE", "WHOIS_SERVER"):
        os.environ.pop(var, None)
    ScreenCheck.opts = opts
    all_cases = cases(usage_lines(opts.linux))
    ScreenCheck.linux_cases = [c for c in all_cases if c.linux]
    for case in all_cases:
        method = "test_" + case.name
        setattr(ScreenCheck, method, lambda self, c=case: self.check(c))
    ScreenCheck.term = Terminal()
    try:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(ScreenCheck)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        ScreenCheck.term.close()
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
