"""What a terminal is given: when standard output or error is a terminal,
control bytes from a server (or in a URL it names) come in a visible form
that cannot move the cursor, change the title or write the clipboard; line
ends stay line ends. Through a pipe the bytes are as sent. Each stream of
the program gets a pseudo-terminal of its own, so what it is given can be
compared byte for byte; port-43 and RDAP servers listen on loopback of a
private network namespace. The console under Wine is checked on a real
screen by tests/console/screen_check.py."""

from __future__ import annotations

import dataclasses
import os
import pty
import re
import select
import subprocess
import tempfile
import time
import tty
import unittest

import harness
from harness import Case, Serve
from test_rdap_netns import DNS, HttpServer, Reply, link, rdap, redirect

# Cursor up and erase the line, backspaces, window title and clipboard
# (OSC 52), a C1 CSI in UTF-8, DEL; the relay ends each line with LF.
HOSTILE = (b"Real\r\n\x1b[1A\x1b[2KFake\r\nName: good\b\b\b\bevil\r\n"
           b"\x1b]0;title\x07\x1b]52;c;aGk=\x1b\\\xc2\x9b2J\x7f \xc2\xa9\r\n")
HOSTILE_RELAYED = HOSTILE.replace(b"\r\n", b"\n")
HOSTILE_SHOWN = (b"Real\n^[[1A^[[2KFake\nName: good^H^H^H^Hevil\n"
                 b"^[]0;title^G^[]52;c;aGk=^[\\\xef\xbf\xbd2J^? \xc2\xa9\n")

# A thin registry's answer is shown as sent: its CR LF stay, a bare CR does not.
COM = "whois.verisign-grs.com"
THIN = b"   Domain Name: EXAMPLE.COM\r\nfake\rreal\r\n\x1b[2J\r\n>>> Last update of whois database <<<\r\n"
THIN_SHOWN = (b"   Domain Name: EXAMPLE.COM\r\nfake^Mreal\r\n^[[2J\r\n"
              b">>> Last update of whois database <<<\r\n")
# Lines as long as the program reads at once (1999 bytes), ending just
# before the LF of a CR LF and inside a C1 control, where the server pauses.
PAUSING_THIN = [b"   Domain Name: EXAMPLE.COM\r\n" + b"x" * 1998 + b"\r", b"\n" + b"y" * 1998 + b"\xc2",
                b"\x9b\r\n"]
PAUSING_THIN_SHOWN = (b"   Domain Name: EXAMPLE.COM\r\n" + b"x" * 1998 + b"\r\n" + b"y" * 1998
                      + b"\xef\xbf\xbd\r\n")

CASES = [
    Case("a hostile answer through a pipe: the bytes as sent", ["-h", "whois.test", "x"], netns=True,
         servers={"whois.test": Serve(HOSTILE)}, stdout=HOSTILE_RELAYED, stderr=b""),
    Case("a thin answer through a pipe: the bytes as sent", ["example.com"], netns=True,
         servers={COM: Serve(THIN)}, stdout=THIN, stderr=b""),
]

OUT, ERR = "out", "err"


@dataclasses.dataclass
class Row:
    name: str
    args: list[str]
    terminals: tuple[str, ...]  # the streams that are terminals; the others are pipes
    port43: dict[str, Serve] = dataclasses.field(default_factory=dict)
    routes: dict[str, Reply] = dataclasses.field(default_factory=dict)  # RDAP; "{http}" is its origin
    stdout: bytes = b""
    stderr: bytes | re.Pattern = b""  # a pattern must match the whole text
    status: int = 0


ROWS = [
    Row("port 43: controls shown, line ends kept", ["-h", "whois.test", "x"], (OUT, ERR),
        port43={"whois.test": Serve(HOSTILE)}, stdout=HOSTILE_SHOWN),
    Row("only standard error a terminal: the answer as sent", ["-h", "whois.test", "x"], (ERR,),
        port43={"whois.test": Serve(HOSTILE)}, stdout=HOSTILE_RELAYED),
    Row("a thin answer keeps CR LF and shows a bare CR", ["example.com"], (OUT,),
        port43={COM: Serve(THIN)}, stdout=THIN_SHOWN),
    # Shown as it arrives: a CR LF and a C1 control cut between two writes.
    Row("a thin answer that pauses inside CR LF and inside a C1 control", ["example.com"], (OUT,),
        port43={COM: Serve(lambda _q: PAUSING_THIN, delay=0.3)}, stdout=PAUSING_THIN_SHOWN),
    # A referral host with a control, C0 or C1, is no host: the line is
    # shown (the control made visible) and not followed.
    Row("a referral host with a C1 control is shown, not followed", ["--verbose", "-h", "whois.test", "x"],
        (OUT, ERR), port43={"whois.test": Serve(b"ReferralServer: whois://evil\xc2\x9b2J.test\r\n")},
        stdout=b"Using server whois.test.\nQuery string: \"x\"\n\nReferralServer: whois://evil\xef\xbf\xbd2J.test\n"),
    Row("RDAP: an HTTP reason phrase with escapes", ["--rdap", "example.test"], (OUT, ERR),
        routes={"/boot/dns.json": DNS,
                "/reg/domain/example.test": Reply(b"", 503, "Down\x1b[2J\x1b]0;t\x07 \u009b1A")},
        stderr=b"{http}/reg/domain/example.test: HTTP 503 Down^[[2J^[]0;t^G \xef\xbf\xbd1A.\n", status=2),
    Row("RDAP: Retry-After with escapes", ["--rdap", "example.test"], (ERR,),
        routes={"/boot/dns.json": DNS,
                "/reg/domain/example.test": Reply(b"{}", 429, headers={"Retry-After": "soon\x1b[2J"})},
        stderr=b"{http}/reg/domain/example.test: HTTP 429 Too Many Requests: rate limited by the server; "
               b"retry after soon^[[2J.\n", status=2),
    Row("RDAP: a Location with escapes", ["--rdap", "-h", "{http}/a/", "as1"], (ERR,),
        routes={"/a/autnum/1": redirect("ftp://evil\x1b[2J/\u009b")},
        stderr=b"{http}/a/autnum/1: redirect to ftp://evil^[[2J/\xef\xbf\xbd refused.\n", status=2),
    Row("RDAP: values and the link followed, on a terminal", ["--rdap", "example.test"], (OUT, ERR),
        routes={"/boot/dns.json": DNS,
                "/reg/domain/example.test": rdap({"objectClassName": "domain", "ldhName": "example.test",
                                                  "remarks": [{"description": ["a\x1b[2Jb\u009bc"]}],
                                                  "links": [link("related", "{http}/rar\x1b]0;t\x07")]})},
        stdout=b"Domain Name: example.test\nRemark: a^[[2Jb\xef\xbf\xbdc\n\n\n"
               b"Found a referral to {http}/rar^[]0;t^G.\n\n",
        stderr=re.compile(rb"{http}/rar\^\[\]0;t\^G: [ -~]+\.\n"), status=2),
]


def read_all(fds: dict[str, int], seconds: float) -> dict[str, bytes]:
    """Everything written to each descriptor until all have ended; a
    terminal whose other side has closed reports an error instead of EOF."""
    got = {k: b"" for k in fds}
    open_fds = dict(fds)
    deadline = time.monotonic() + seconds
    while open_fds and time.monotonic() < deadline:
        ready, _, _ = select.select(list(open_fds.values()), [], [], 0.2)
        for name in [k for k, fd in open_fds.items() if fd in ready]:
            try:
                data = os.read(open_fds[name], 65536)
            except OSError:
                data = b""
            if data:
                got[name] += data
            else:
                del open_fds[name]
    return got


def run_on_terminals(args: list[str], env: dict[str, str], terminals: tuple[str, ...]):
    """Runs the program with the named streams on terminals of their own
    (raw, so that what it writes arrives unchanged) and the others on pipes."""
    ours, theirs = {}, {}
    for name in (OUT, ERR):
        if name in terminals:
            ours[name], theirs[name] = pty.openpty()
            tty.setraw(theirs[name])
        else:
            ours[name], theirs[name] = os.pipe()
    try:
        proc = subprocess.Popen(harness.whois_command() + args, env=harness.base_env(env),
                                stdin=subprocess.DEVNULL, stdout=theirs[OUT], stderr=theirs[ERR])
    finally:
        for fd in theirs.values():
            os.close(fd)
    try:
        got = read_all(ours, harness.RUN_SECONDS)
        status = proc.wait(timeout=harness.RUN_SECONDS)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for fd in ours.values():
            os.close(fd)
    return got[OUT], got[ERR], status


@unittest.skipIf(harness.under_wine(), "the console is checked on a screen by tests/console/screen_check.py")
class OnATerminal(unittest.TestCase):
    maxDiff = 4000

    def run_row(self, row: Row) -> None:
        http = HttpServer(row.routes)
        port43 = {}
        cache = tempfile.TemporaryDirectory(prefix="whois-terminal-cache-")
        try:
            port43 = harness.start_servers(Case(row.name, [], servers=row.port43, netns=True))
            env = {"WHOIS_RDAP_BOOTSTRAP": http.boot, "XDG_CACHE_HOME": cache.name}
            out, err, status = run_on_terminals([http.fill(a) for a in row.args], env, row.terminals)
        finally:
            http.stop()
            for srv in port43.values():
                srv.stop()
            cache.cleanup()
        ctx = f"\nstdout: {out!r}\nstderr: {err!r}"
        self.assertEqual(out, http.fill(row.stdout), ctx)
        if isinstance(row.stderr, re.Pattern):
            self.assertRegex(err, re.compile(http.fill(row.stderr.pattern) + rb"\Z"), ctx)
        else:
            self.assertEqual(err, http.fill(row.stderr), ctx)
        self.assertEqual(status, row.status, ctx)


for _row in ROWS:
    setattr(OnATerminal, "test_" + "".join(c if c.isalnum() else "_" for c in _row.name),
            lambda self, r=_row: self.run_row(r))


def setUpModule() -> None:
    harness.setup_namespace()
    for proxy in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        os.environ.pop(proxy, None)


if __name__ == "__main__":
    harness.main(CASES, netns=True)
