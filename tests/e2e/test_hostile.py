"""Hostile and broken servers: the relay shows everything that arrived
before the fault, ends with the documented status and never crashes.

A failed receive is reported after every line that came before it.
The two large answers (100 MB, and one 50 MB line) are checked by length
and digest while they stream, never held in memory whole. A server that
never answers is tested in-process (tests/unit/relay_hostile_test.cpp),
where the idle limit can be passed in short.
"""

import hashlib
import random
import re
import subprocess
import threading
import unittest
from typing import Callable, Iterator

import harness
from harness import Case, Serve

LOCAL = ["-h", "127.0.0.1", "-p", "{port:a}"]
MB = 1_000_000


def relayed(answer: bytes) -> bytes:
    """What the relay must show for an answer: each line up to its LF, in
    pieces of at most 1,999 bytes, each piece shown up to its first CR, LF
    or NUL and followed by a LF."""
    out = bytearray()
    while answer:
        n = answer.find(b"\n")
        n = len(answer) if n < 0 else n + 1
        piece, answer = answer[:min(n, 1999)], answer[min(n, 1999):]
        out += re.split(rb"[\r\n\x00]", piece, maxsplit=1)[0] + b"\n"
    return bytes(out)


def noise(size: int, seed: int) -> bytes:
    """Bytes of every value, NULs and lone CRs frequent, a few line feeds."""
    rnd = random.Random(seed)
    weighted = [0, 0, 13, 13, 10] + list(range(256))
    return bytes(rnd.choice(weighted) for _ in range(size))


def lines_block(seed: int = 1) -> bytes:
    """About 1 MB of CR LF lines of 60 to 80 bytes."""
    rnd = random.Random(seed)
    out = bytearray()
    while len(out) < MB:
        out += bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz0123456789 :.-") for _ in range(rnd.randint(58, 78)))
        out += b"\r\n"
    return bytes(out)


NOISE = noise(200_000, 6)
DEAD = harness.free_port()  # nothing listens here


def refers(to: str) -> bytes:
    return f"ReferralServer: whois://127.0.0.1:{{port:{to}}}\n".encode()


def notice(to: str) -> bytes:
    return f"\n\nFound a referral to 127.0.0.1:{{port:{to}}}.\n\n".encode()


CASES = [
    Case("closes in the middle of a line", LOCAL + ["x"],
         servers={"a": Serve(b"complete line\r\npartial li")},
         stdout=b"complete line\npartial li\n", stderr=b"", status=0),
    Case("closes in the middle of a line end", LOCAL + ["x"],
         servers={"a": Serve(b"one\r\ntwo\r")},
         stdout=b"one\ntwo\n", stderr=b"", status=0),
    Case("random bytes with NULs and lone CRs", LOCAL + ["x"],
         servers={"a": Serve(NOISE, chunk=4093)},
         stdout=relayed(NOISE), stderr=b"", status=0),
    # A line end that falls after the 1,999th byte comes as a piece of its own.
    Case("line ends past a full piece", LOCAL + ["x"],
         servers={"a": Serve(b"y" * 1999 + b"\r\n" + b"z" * 1998 + b"\r\r\n")},
         stdout=b"y" * 1999 + b"\n\n" + b"z" * 1998 + b"\n\n"),
    Case("two servers that refer to each other", LOCAL + ["x"],
         servers={"a": Serve(refers("b")), "b": Serve(refers("a"))},
         queries={"a": [b"x\r\n"] * 6, "b": [b"x\r\n"] * 5},
         stdout=(refers("b") + notice("b") + refers("a") + notice("a")) * 5 + refers("b"),
         stderr=b"Too many referrals: giving up after 10.\n", status=2),
    # A bidi override in the host would show one name and follow another.
    Case("a referral host holding U+202E is not followed", LOCAL + ["x"],
         servers={"a": Serve("ReferralServer: whois://127.0.0.1\u202e:{port:b}\r\n".encode()), "b": Serve(b"b\n")},
         queries={"b": []}, stdout="ReferralServer: whois://127.0.0.1\u202e:{port:b}\n".encode(), status=0),
    Case("referral to a port where nothing listens", LOCAL + ["x"],
         servers={"a": Serve(b"before\r\n%% referto: whois -h 127.0.0.1 -p %d x\r\nafter\r\n" % DEAD)},
         stdout=b"before\n%% referto: whois -h 127.0.0.1 -p %d x\nafter\n"
                b"\n\nFound a referral to 127.0.0.1:%d.\n\n" % (DEAD, DEAD),
         stderr=re.compile(rb"connect: .+\n"), status=2),
]


# A reset is no end of the answer: what came is shown, then the fault.
# The speed rule, its window shortened to a second: a trickle is cut after
# what came so far is shown; a steady answer in pieces is not.
TRICKLE = b"0123456789\n" * 40
FAST_START = b"abcdefghij\n" * 200
CASES += [
    Case("a trickling server ends the run", LOCAL + ["x"],
         servers={"a": Serve(TRICKLE, chunk=5, delay=0.1)}, env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"},
         stdout_check=lambda out: out.endswith(b"\n") and TRICKLE.startswith(out[:-1]) and len(out) < 300,
         stderr=b"Too slow: the server sent fewer than 1200 bytes in 1 second.\n", status=2, max_seconds=3.5),
    # Each window is counted afresh: a fast first one buys nothing after it.
    Case("a fast start then a trickle ends the run", LOCAL + ["x"],
         servers={"a": Serve(FAST_START + TRICKLE, burst=len(FAST_START), chunk=5, delay=0.1)},
         env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"},
         stdout_check=lambda out: out.startswith(FAST_START) and (FAST_START + TRICKLE).startswith(out[:-1])
         and len(out) < len(FAST_START) + 300,
         stderr=b"Too slow: the server sent fewer than 1200 bytes in 1 second.\n", status=2, max_seconds=4),
    Case("a steady answer in pieces is not cut", LOCAL + ["x"],
         servers={"a": Serve(b"0123456789\n" * 600, chunk=1300, delay=0.4)},
         env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"}, stdout=b"0123456789\n" * 600),
]

# Windows reports a reset to the receive too, but under Wine the receive
# sees an orderly end, so these rows run on the native build only.
RESETS = [
    Case("resets after some data", LOCAL + ["x"],
         servers={"a": Serve(b"first line\r\nsecond li", mode="reset")},
         stdout=b"first line\nsecond li\n", stderr=b"read: Connection reset by peer.\n", status=2),
    Case("resets in the middle of a long answer", LOCAL + ["x"],
         servers={"a": Serve(b"0123456789abcdef\r\n" * 20_000 + b"cut", mode="reset", chunk=65536)},
         stdout=b"0123456789abcdef\n" * 20_000 + b"cut\n", stderr=b"read: Connection reset by peer.\n",
         status=2),
    Case("resets before answering", LOCAL + ["x"],
         servers={"a": Serve(b"", mode="reset")},
         stdout=b"", stderr=b"read: Connection reset by peer.\n", status=2),
    Case("resets after a referral line", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:%d\r\n" % DEAD, mode="reset")},
         stdout=b"ReferralServer: whois://127.0.0.1:%d\n" % DEAD,
         stderr=b"read: Connection reset by peer.\n", status=2),
]
if not harness.under_wine():
    CASES += RESETS


class LargeAnswers(unittest.TestCase):
    """Answers too large to hold: streamed, counted and digested."""

    def relay(self, chunks: Callable[[], Iterator[bytes]], expected_len: int, expected_digest: bytes) -> None:
        srv = harness.Server(Serve(lambda q: chunks()))
        try:
            args = ["-h", "127.0.0.1", "-p", str(srv.port), "x"]
            proc = subprocess.Popen(harness.whois_command() + args, env=harness.base_env({}),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            assert proc.stdout is not None and proc.stderr is not None
            timer = threading.Timer(harness.RUN_SECONDS, proc.kill)
            timer.start()
            digest, length = hashlib.sha256(), 0
            while block := proc.stdout.read(1 << 20):
                digest.update(block)
                length += len(block)
            err = proc.stderr.read()
            status = proc.wait()
            timer.cancel()
        finally:
            srv.stop()
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(length, expected_len)
        self.assertEqual(digest.digest(), expected_digest)

    def test_100_mb_of_lines(self) -> None:
        block = lines_block()
        shown = relayed(block)
        expected = hashlib.sha256()
        for _ in range(100):
            expected.update(shown)
        self.relay(lambda: (block for _ in range(100)), 100 * len(shown), expected.digest())

    def test_one_line_of_50_mb_without_line_feed(self) -> None:
        full, rest = divmod(50 * MB, 1999)
        expected = hashlib.sha256()
        piece = b"w" * 1999 + b"\n"
        for _ in range(full):
            expected.update(piece)
        expected.update(b"w" * rest + b"\n")
        self.relay(lambda: (b"w" * MB for _ in range(50)), 50 * MB + full + 1, expected.digest())


if __name__ == "__main__":
    harness.main(CASES)
