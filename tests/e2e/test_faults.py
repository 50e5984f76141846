"""Faults around the relay: standard streams that are closed or fail, a
query the server refuses half-way, and referral lines that name no host.
In every case nothing is lost silently: what arrived is shown, the fault is
reported, the status is 2, and no server receives anything but its query.
"""

import fcntl
import os
import re
import resource
import signal
import socket
import subprocess
import threading
import time
import unittest
from typing import IO, Any, Callable, Iterable

import harness
from harness import Case, Serve

LOCAL = ["-h", "127.0.0.1", "-p", "{port:a}"]
RUN = harness.RUN_SECONDS


class Recorder(harness.Server):
    """A server that answers the first line with `reply` (bytes, or chunks
    from a callable) and records every byte each connection sends, until
    the client closes (or a few seconds pass). After `read_limit` bytes of
    query it answers and closes with the rest unread."""

    def __init__(self, reply: bytes | Callable[[], Iterable[bytes]], read_limit: int = 1 << 16):
        self.reply = reply
        self.read_limit = read_limit
        self.received: list[bytes] = []
        self.sent_all: list[bool] = []
        super().__init__(Serve())
        # A small receive buffer, so that a query the server does not take
        # stays with the client.
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)

    def _serve(self, conn: socket.socket) -> None:
        got = bytearray()
        i = len(self.received)
        self.received.append(b"")
        self.sent_all.append(False)
        conn.settimeout(5)
        try:
            while b"\n" not in got and len(got) < self.read_limit:
                data = conn.recv(min(4096, self.read_limit - len(got)))
                if not data:
                    break
                got += data
            reply = self.reply() if callable(self.reply) else [self.reply]
            for piece in reply:
                conn.sendall(piece)
            self.sent_all[i] = True
            if len(got) >= self.read_limit:
                return  # close with the rest of the query unread
            conn.shutdown(socket.SHUT_WR)
            conn.settimeout(3)
            while data := conn.recv(65536):
                got += data
        except OSError:
            pass
        finally:
            self.received[i] = bytes(got)
            conn.close()


def run(args: list[str], stdout: int | IO[Any] = subprocess.PIPE, stderr: int | IO[Any] = subprocess.PIPE,
        close: Iterable[int] = (), sigpipe_ignored: bool = False) -> tuple[bytes, bytes, int]:
    """Runs the program with the given streams; `close` lists descriptors
    the program starts without. Returns (stdout, stderr, status), b"" for
    a stream not captured."""
    def child() -> None:
        # Room for a command line larger than the socket buffers.
        hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
        want = 64 << 20 if hard == resource.RLIM_INFINITY else min(64 << 20, hard)
        resource.setrlimit(resource.RLIMIT_STACK, (want, hard))
        for fd in close:
            os.close(fd)
        if sigpipe_ignored:
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    proc = subprocess.run(harness.whois_command() + args, env=harness.base_env({}), stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=stderr, preexec_fn=child, timeout=RUN)
    return proc.stdout or b"", proc.stderr or b"", proc.returncode


def chain() -> tuple[Recorder, Recorder]:
    """Server a refers to server b; each answers a few lines."""
    b = Recorder(b"answer of b\r\n" * 50)
    a = Recorder(b"answer of a\r\nReferralServer: whois://127.0.0.1:%d\r\n" % b.port + b"more\r\n" * 50)
    return a, b


WINE = harness.under_wine()


def write_error(posix_reason: bytes) -> re.Pattern[bytes]:
    """The message for a failed write; Windows words the reason its own way."""
    return re.compile(rb"\Awrite error: " + (rb".+" if WINE else re.escape(posix_reason)) + rb"\n\Z")


class StandardStreams(unittest.TestCase):
    def check_only_queries(self, *servers: Recorder) -> None:
        for srv in servers:
            for got in srv.received:
                self.assertEqual(got, b"x\r\n")

    def test_closed_streams_never_reach_a_server(self) -> None:
        for close, err in [((1,), write_error(b"Bad file descriptor")), ((1, 2), None), ((2,), None)]:
            with self.subTest(closed=close):
                if WINE and close == (1, 2):
                    continue  # Wine itself hands the freed descriptors to its own files

                a, b = chain()
                try:
                    out, got_err, status = run(["-h", "127.0.0.1", "-p", str(a.port), "x"], close=close)
                finally:
                    a.stop()
                    b.stop()
                self.check_only_queries(a, b)
                self.assertEqual(len(a.received), 1)
                if close == (2,):
                    # Nothing is written to standard error: no loss, status 0.
                    self.assertEqual(status, 0)
                    self.assertIn(b"answer of b\n", out)
                    self.assertEqual(len(b.received), 1)
                else:
                    self.assertEqual(status, 2)
                if err is not None:
                    self.assertRegex(got_err, err)

    def test_closed_stderr_with_a_fatal_error_still_ends_with_2(self) -> None:
        dead = harness.free_port()
        out, _, status = run(["-h", "127.0.0.1", "-p", str(dead), "x"], close=(2,))
        self.assertEqual((out, status), (b"", 2))

    def test_lost_message_is_no_success(self) -> None:
        # --help ends with 0 when its text reaches standard error, not when it is lost.
        with open("/dev/full", "wb") as full:
            _, _, status = run(["--help"], stderr=full)
        self.assertEqual(status, 2)

    def test_full_device(self) -> None:
        # A short answer fails only at the final flush; a long one on the way.
        for lines in (3, 200_000):
            with self.subTest(lines=lines):
                a = Recorder(b"line of the answer\r\n" * lines)
                try:
                    with open("/dev/full", "wb") as full:
                        _, err, status = run(["-h", "127.0.0.1", "-p", str(a.port), "x"], stdout=full)
                finally:
                    a.stop()
                self.assertRegex(err, write_error(b"No space left on device"))
                self.assertEqual(status, 2)

    def test_broken_pipe_stops_at_once(self) -> None:
        # SIGPIPE ends the run as it ends other tools in a pipeline; where it
        # is ignored (and on Windows) the failed write is reported, status 2.
        # Either way the rest of the answer is not read.
        for ignored in (False, True):
            with self.subTest(sigpipe_ignored=ignored):
                a = Recorder(lambda: (b"line of the answer\r\n" * 50_000 for _ in range(50)))  # 50 MB
                r, w = os.pipe()
                os.close(r)
                try:
                    start = time.monotonic()
                    _, err, status = run(["-h", "127.0.0.1", "-p", str(a.port), "x"], stdout=w,
                                         sigpipe_ignored=ignored)
                    elapsed = time.monotonic() - start
                finally:
                    os.close(w)
                    a.stop()
                if ignored or WINE:
                    self.assertRegex(err, write_error(b"Broken pipe"))
                    self.assertEqual(status, 2)
                else:
                    self.assertEqual((err, status), (b"", -signal.SIGPIPE))
                self.assertFalse(a.sent_all[0], "the whole answer was read")
                self.assertLess(elapsed, RUN)

    def test_non_blocking_pipe_loses_nothing(self) -> None:
        answer = b"".join(b"line %06d of a long answer\r\n" % i for i in range(100_000))
        a = Recorder(answer)
        r, w = os.pipe()
        fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
        got = bytearray()

        def slow_reader() -> None:
            time.sleep(0.3)  # let the pipe fill first
            while data := os.read(r, 4096):
                got.extend(data)
                time.sleep(0.0001)

        t = threading.Thread(target=slow_reader)
        t.start()
        try:
            _, err, status = run(["-h", "127.0.0.1", "-p", str(a.port), "x"], stdout=w)
        finally:
            os.close(w)
            t.join(RUN)
            os.close(r)
            a.stop()
        self.assertEqual((err, status), (b"", 0))
        self.assertEqual(bytes(got), answer.replace(b"\r\n", b"\n"))


class RefusedQuery(unittest.TestCase):
    @unittest.skipIf(WINE, "under Wine a failed send leaves nothing to receive")
    def test_early_reply_to_a_long_query_is_shown(self) -> None:
        # The server reads a little, answers and closes: the rest of the
        # query cannot be sent, but the answer still reaches the user.
        a = Recorder(b"% Error: query too long\r\n", read_limit=1000)
        words = ["q" * 120_000] * 45  # more than the sockets hold
        try:
            out, err, status = run(["-h", "127.0.0.1", "-p", str(a.port)] + words)
        finally:
            a.stop()
        self.assertEqual(out, b"% Error: query too long\n")
        self.assertRegex(err, rb"\Awrite: (Connection reset by peer|Broken pipe)\.\n\Z")
        self.assertEqual(status, 2)


# Referral lines that name no host: shown like any other line, not followed.
NO_HOST = [
    ("empty host", b"ReferralServer: whois://\r\n"),
    ("empty host before a path", b"ReferralServer: rwhois:///auth\r\n"),
    ("port without host", b"ReferralServer: whois://:4343\r\n"),
    ("empty brackets", b"ReferralServer: whois://[]:4343\r\n"),
    ("message code", b"ReferralServer: whois://\x02Text of our own\r\n"),
    ("thin lookup code", b"ReferralServer: whois://\x04\r\n"),
    ("escape sequence", b"ReferralServer: whois://h\x1b[2Jost\r\n"),
    ("blank inside", b"ReferralServer: rwhois://a whois://b\r\n"),
    ("control byte in referto host", b"% referto: whois -h \x01x -p 43 q\r\n"),
]

CASES = [
    Case(f"no referral: {name}", LOCAL + ["x"],
         servers={"a": Serve(line + b"end\r\n")},
         queries={"a": [b"x\r\n"]},
         stdout=re.split(rb"[\r\n\x00]", line)[0] + b"\nend\n", stderr=b"", status=0)
    for name, line in NO_HOST
] + [
    Case("referral to a loopback name is followed", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://localhost:{port:b}\r\n"), "b": Serve(b"from b\r\n")},
         queries={"a": [b"x\r\n"], "b": [b"x\r\n"]},
         stdout=b"ReferralServer: whois://localhost:{port:b}\n\n\nFound a referral to localhost:{port:b}.\n\n"
                b"from b\n"),
    Case("a bare CR cannot overwrite a shown line", LOCAL + ["x"],
         servers={"a": Serve(b"owner: real\rowner: fake\r\nnul\x00after\r\n")},
         stdout=b"owner: real\nnul\n"),
]


if __name__ == "__main__":
    harness.main(CASES)
