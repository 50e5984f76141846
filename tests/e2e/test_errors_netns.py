"""The program's own messages on the ways a lookup fails: each row drives
the binary down one error path, and every line it writes on standard
error must be a sentence that ends with a full stop (or the empty line that
follows the disclaimer error), with the status the path ends with. The
other suites check each message's words; these rows catch a message that
loses its form, whichever path it comes from."""

from __future__ import annotations

import re

import harness
from harness import Case, Serve
from http_server import Reply, bootstrap

# After a line that ends a sentence, the disclaimer error's empty line.
LINE = rb"[^\n]*\.\n(?:(?<=Please upgrade this program\.\n)\n)?"


def sentences(*words: bytes) -> re.Pattern[bytes]:
    """Standard error made only of sentences, holding each of the words."""
    return re.compile(rb"\A" + b"".join(rb"(?=.*" + w + rb")" for w in words) + rb"(?:" + LINE + rb")+")


LOCAL = ["-h", "127.0.0.1", "-p", "{port:a}"]
DNS = bootstrap([["test"], ["{http}/reg/"]])
NOTICE_LEFT_OPEN = b"TERMS OF USE: You are not authorized\r\nno end\r\n"
SELF_REFERRAL = b"ReferralServer: whois://loop.test\r\n"

CASES = [
    Case("a server whose name has no address", ["-h", "nowhere.test", "x"], netns=True,
         stderr=sentences(rb"Host nowhere\.test not found\."), status=2),
    Case("a thin registry whose name has no address", ["example.com"], netns=True,
         stderr=sentences(rb"Host whois\.verisign-grs\.com not found\."), status=2),
    Case("a refused connection", ["-h", "127.0.0.1", "-p", "1", "x"], netns=True,
         stderr=sentences(rb"connect: "), status=2),
    Case("a port that is no service", ["-h", "127.0.0.1", "-p", "no-such-service", "x"], netns=True,
         stderr=sentences(rb"no-such-service/tcp: unknown service\."), status=2),
    Case("an answer that ends inside a disclaimer", ["-H"] + LOCAL + ["x"],
         servers={"a": Serve(NOTICE_LEFT_OPEN)},
         stderr=sentences(rb"Catastrophic error: ", rb"\nPlease upgrade this program\.\n\n\Z"), status=2),
    Case("referrals in a circle", ["-h", "loop.test", "x"], netns=True,
         servers={"loop.test": Serve(SELF_REFERRAL)},
         stderr=sentences(rb"Too many referrals: giving up after 10\."), status=2),
    Case("IANA cannot be asked", ["101.0.0.1"], netns=True,
         stderr=sentences(rb"Cannot ask whois\.iana\.org which registry holds 101\.0\.0\.1: host not found\."),
         status=2),
    Case("a name with no ASCII form", ["--idn", "-h", "127.0.0.1", "b\u00fccher-.test"], netns=True,
         stderr=sentences(rb"Cannot convert "), status=2),
    Case("a flag RDAP does not use, then an unknown object", ["--rdap", "-B", "nothing.test"], netns=True,
         http={"/boot/dns.json": DNS}, stderr=sentences(rb"\AWarning: RDAP lookups do not use these options: -B\.\n",
                                                        rb"No match for nothing\.test\."), status=1),
    Case("an RDAP server that fails", ["--rdap", "example.test"], netns=True,
         http={"/boot/dns.json": DNS, "/reg/domain/example.test": Reply(b"", 500, "Internal Server Error")},
         stderr=sentences(rb"HTTP 500 Internal Server Error\."), status=2),
    Case("a bootstrap file that cannot be had", ["--rdap", "example.test"], netns=True, http={},
         stderr=sentences(rb"Cannot fetch "), status=2),
    Case("an unknown long option", LOCAL + ["--rdapp", "x"], servers={"a": Serve(b"ok\n")},
         stdout=b"ok\n", stderr=sentences(rb"Warning: unknown option --rdapp ignored\."), status=0),
]

# Under Wine a reset reads as an orderly end (see test_hostile.py), so the
# reset rows run on the native build only.
RESETS = [
    Case("a reset before the first byte", LOCAL + ["x"], servers={"a": Serve(b"", mode="reset")},
         stderr=sentences(rb"read: "), status=2),
    Case("a reset in the middle of the answer", LOCAL + ["x"], servers={"a": Serve(b"half a li", mode="reset")},
         stdout=b"half a li\n", stderr=sentences(rb"read: "), status=2),
]
if not harness.under_wine():
    CASES += RESETS

if __name__ == "__main__":
    harness.main(CASES, netns=True)
