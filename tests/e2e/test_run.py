"""The command line, the query bytes, the relay and referrals, against
scripted servers on loopback."""

import json
import os
import re
import subprocess
import tempfile
import unittest

import harness
from harness import Case, Serve

USAGE = re.compile(
    rb"Usage: whois \[OPTION\]\.\.\. OBJECT\.\.\.\n\n"
    rb"-l                     one level less specific lookup \[RPSL only\]\n"
    rb"(?:[^\n]*\n){27}"
    rb"      --version        output version information and exit\n"
    rb"\nObjects, environment and exit status: see whois\(1\), or README\.txt on Windows\.\n")


def usage_after(diagnostic: bytes) -> re.Pattern[bytes]:
    return re.compile(re.escape(diagnostic) + USAGE.pattern)


ANSWER = Serve(b"line one\r\nline two\n")
SHOWN = b"line one\nline two\n"
LOCAL = ["-h", "127.0.0.1", "-p", "{port:a}"]


def text(b: bytes) -> str:
    """Bytes as a JSON string holds them: those that are not UTF-8 as U+FFFD."""
    return b.decode("utf-8", "replace")


def document(servers: list[tuple[str, bytes, bytes]], messages: bytes = b"") -> bytes:
    """The --json document of a port-43 lookup: each server asked (its name
    in the row, the query and the answer as received), then the messages."""
    doc = {"servers": [{"host": "127.0.0.1", "port": f"PORT:{name}", "query": text(query), "answer": text(answer)}
                       for name, query, answer in servers],
           "rdap": [], "messages": text(messages)}
    out = json.dumps(doc, indent=2, ensure_ascii=False).encode() + b"\n"
    for name, _, _ in servers:
        out = out.replace(f'"PORT:{name}"'.encode(), f"{{port:{name}}}".encode())
    return out


CASES = [
    # --- the run -------------------------------------------------------------
    Case("no arguments", [], stderr=USAGE, stdout=b"", status=2),
    Case("help", ["--help"], stderr=USAGE, stdout=b"", status=0),
    Case("unknown option", ["-z", "x"], stderr=usage_after(b"win_funcs: illegal option -- z\n"), status=2),
    Case("missing argument", ["-h"],
         stderr=usage_after(b"win_funcs: option requires an argument -- h\n"), status=2),
    Case("version stops the scan", ["-r", "--version", "-z"],
         stderr=re.compile(rb"Version 1\.0\.0\.\n\nReport bugs to (?![^\n]*example\.(?:org|com|net))[^\n]+\.\n"),
         stdout=b"", status=0),

    Case("an unknown long option ends the options, consumed and named", LOCAL + ["--rdapp", "-H", "x"],
         servers={"a": ANSWER}, queries={"a": [b"-H x\r\n"]}, stdout=SHOWN,
         stderr=b"Warning: unknown option --rdapp ignored.\n"),
    Case("-- ends the options silently", LOCAL + ["--", "-x"], servers={"a": ANSWER},
         queries={"a": [b"-x\r\n"]}, stdout=SHOWN, stderr=b""),
    Case("-nobanner and -accepteula are ignored among the options",
         ["-nobanner"] + LOCAL + ["-accepteula", "x"], servers={"a": ANSWER},
         queries={"a": [b"x\r\n"]}, stdout=SHOWN, stderr=b""),

    # --- query bytes -----------------------------------------------------------
    Case("plain query", LOCAL + ["example"], servers={"a": ANSWER},
         queries={"a": [b"example\r\n"]}, stdout=SHOWN),
    Case("operands joined, no normalisation with -h", LOCAL + ["a", "b.."], servers={"a": ANSWER},
         queries={"a": [b"a b..\r\n"]}, stdout=SHOWN),
    Case("flags to a traditional server warn and are sent", ["-rB", "-i", "-r"] + LOCAL + ["x"],
         servers={"a": ANSWER}, queries={"a": [b"-r -B -i -r x\r\n"]},
         stdout=b"Warning: RIPE flags used with a traditional server.\n" + SHOWN),
    Case("many flags are kept whole",
         ["-a", "-b", "-B", "-c", "-d", "-F", "-G", "-K", "-l", "-L", "-m", "-M", "-r", "-R", "-S", "-x",
          "-a", "-b", "-B", "-c", "-d", "-F", "-s", "SOURCE1,SOURCE2,SOURCE3"] + LOCAL + ["x"],
         servers={"a": ANSWER},
         queries={"a": [b"-a -b -B -c -d -F -G -K -l -L -m -M -r -R -S -x -a -b -B -c -d -F "
                        b"-s SOURCE1,SOURCE2,SOURCE3 x\r\n"]}),
    Case("template option ignores operands", ["-t", "person"] + LOCAL + ["x", "y"],
         servers={"a": ANSWER}, queries={"a": [b"-t person \r\n"]}),
    Case("-v needs no object either", ["-v", "person"] + LOCAL, servers={"a": ANSWER},
         queries={"a": [b"-v person \r\n"]}),
    Case("verbose lines", ["--verbose"] + LOCAL + ["x"], servers={"a": ANSWER},
         stdout=b'Using server 127.0.0.1.\nQuery string: "x"\n\n' + SHOWN),
    Case("host and port in one designator", ["--verbose", "-h", "127.0.0.1:{port:a}", "x"],
         servers={"a": ANSWER}, queries={"a": [b"x\r\n"]},
         stdout=b'Using server 127.0.0.1.\nQuery string: "x"\n\n' + SHOWN),
    Case("bracketed address and port", ["-h", "[127.0.0.1]:{port:a}", "x"],
         servers={"a": ANSWER}, stdout=SHOWN),
    Case("empty -h uses WHOIS_SERVER", ["-h", "", "-p", "{port:a}", "x"],
         env={"WHOIS_SERVER": "127.0.0.1"}, servers={"a": ANSWER}, stdout=SHOWN),
    # A line break in the object or in a value would make the query two
    # lines, the second of the caller's making: refused before any connection.
    *[Case(f"a line break in {name} is refused", args, servers={"a": ANSWER}, queries={"a": []}, stdout=b"",
           stderr=b'Argument %d ("%s") holds a line break: a query is sent as one line.\n' % (at, shown),
           status=2)
      for name, args, at, shown in [
          ("the object", LOCAL + ["x\r\nDELETE y"], 5, rb"x\r\nDELETE y"),
          ("-q", ["-q", "version\nsources"] + LOCAL, 2, rb"version\nsources"),
          ("-i", ["-i", "mnt-by\r"] + LOCAL + ["x"], 2, rb"mnt-by\r"),
          ("-V", ["-V", "tag\n-k"] + LOCAL + ["x"], 2, rb"tag\n-k"),
          ("a pass-through option", ["-sRIPE\n"] + LOCAL + ["x"], 1, rb"-sRIPE\n"),
          ("-h", ["-h", "127.0.0.1\n", "-p", "{port:a}", "x"], 2, rb"127.0.0.1\n"),
      ]],

    # --- line cutting ----------------------------------------------------------
    Case("line ends; a line is shown up to its first CR, and not past a NUL", LOCAL + ["x"],
         servers={"a": Serve(b"crlf\r\nlf\n\r\n\nin\rner\nnul\x00hidden\r\ncrcr\r\r\nlast")},
         stdout=b"crlf\nlf\n\n\nin\nnul\ncrcr\nlast\n"),
    Case("answer in small slow pieces", LOCAL + ["x"],
         servers={"a": Serve(b"first line\r\nsecond line\r\nthird", chunk=3, delay=0.01)},
         stdout=b"first line\nsecond line\nthird\n"),
    Case("long line comes in pieces", LOCAL + ["x"], servers={"a": Serve(b"x" * 2500 + b"\n")},
         stdout=b"x" * 1999 + b"\n" + b"x" * 501 + b"\n"),
    Case("closed at once", LOCAL + ["x"], servers={"a": Serve(mode="close")}, stdout=b"", status=0),
    Case("-H: an answer that ends inside the first disclaimer of the list", ["-H"] + LOCAL + ["x"],
         servers={"a": Serve(b"shown\r\nNOTICE AND TERMS OF USE: You agree\r\nno empty line after it\r\n")},
         stdout=b"shown\n",
         stderr=b"Catastrophic error: disclaimer text has been changed.\nPlease upgrade this program.\n\n",
         status=2),

    # --- referrals -------------------------------------------------------------
    Case("ReferralServer form", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:{port:b}/path\r\nend a\r\n"),
                  "b": Serve(b"from b\n")},
         queries={"a": [b"x\r\n"], "b": [b"x\r\n"]},
         stdout=b"ReferralServer: whois://127.0.0.1:{port:b}/path\nend a\n"
                b"\n\nFound a referral to 127.0.0.1:{port:b}.\n\nfrom b\n"),
    Case("referto form and a chain of three", ["-r"] + LOCAL + ["x"],
         servers={"a": Serve(b"% referto: whois -h 127.0.0.1 -p {port:b} x\n"),
                  "b": Serve(b"ReferralServer: rwhois://127.0.0.1:{port:c}\r\n"),
                  "c": Serve(b"% referto: whois -h 127.0.0.1 -p 9\nlast\n")},
         queries={"a": [b"-r x\r\n"], "b": [b"-r x\r\n"], "c": [b"-r x\r\n"]},
         stdout=b"Warning: RIPE flags used with a traditional server.\n"
                b"% referto: whois -h 127.0.0.1 -p {port:b} x\n"
                b"\n\nFound a referral to 127.0.0.1:{port:b}.\n\n"
                b"Warning: RIPE flags used with a traditional server.\n"
                b"ReferralServer: rwhois://127.0.0.1:{port:c}\n"
                b"\n\nFound a referral to 127.0.0.1:{port:c}.\n\n"
                b"Warning: RIPE flags used with a traditional server.\n"
                b"% referto: whois -h 127.0.0.1 -p 9\nlast\n"),
    Case("first referral counts", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:{port:b}\n"
                             b"ReferralServer: whois://127.0.0.1:1\n"),
                  "b": Serve(b"b\n")},
         queries={"b": [b"x\r\n"]}),
    Case("referral without scheme is none", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: 127.0.0.1:1\n")},
         stdout=b"ReferralServer: 127.0.0.1:1\n"),
    Case("a server that refers to itself", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:{port:a}\n")},
         queries={"a": [b"x\r\n"] * 11},
         stdout=((b"ReferralServer: whois://127.0.0.1:{port:a}\n"
                  b"\n\nFound a referral to 127.0.0.1:{port:a}.\n\n") * 10
                 + b"ReferralServer: whois://127.0.0.1:{port:a}\n"),
         stderr=b"Too many referrals: giving up after 10.\n", status=2),

    # --- --json: one document for the lookup ------------------------------------
    Case("--json: a referral chain as one document", ["--json"] + LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:{port:b}/path\r\nend a\r\n"),
                  "b": Serve(b"from b\n")},
         queries={"a": [b"x\r\n"], "b": [b"x\r\n"]}, stderr=b"",
         stdout=document([("a", b"x\r\n", b"ReferralServer: whois://127.0.0.1:{port:b}/path\r\nend a\r\n"),
                          ("b", b"x\r\n", b"from b\n")],
                         b"\n\nFound a referral to 127.0.0.1:{port:b}.\n\n")),
    # Exactly as received: CR LF, a CR inside a line, a NUL, a line longer
    # than the relay's pieces, no line feed at the end; Latin-1 as U+FFFD.
    Case("--json: the answer as received, not UTF-8 as U+FFFD", ["--json", "-H"] + LOCAL + ["x"],
         servers={"a": Serve(b"caf\xe9 \xc3\xa9\r\nCR\rinside\x00nul\n" + b"y" * 2500 + b"\nlast")},
         stderr=b"",
         stdout=document([("a", b"x\r\n", b"caf\xe9 \xc3\xa9\r\nCR\rinside\x00nul\n" + b"y" * 2500 + b"\nlast")])),
    Case("--json: a fatal error after a referral still writes the document", ["--json"] + LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:1\n")},
         stdout=document([("a", b"x\r\n", b"ReferralServer: whois://127.0.0.1:1\n")],
                         b"\n\nFound a referral to 127.0.0.1:1.\n\n"),
         stderr=re.compile(rb"connect: .+\n"), status=2),

    # --- fatal errors ----------------------------------------------------------
    Case("connection refused", ["-h", "127.0.0.1", "-p", "1", "x"],
         stderr=re.compile(rb"connect: .+\n"), stdout=b"", status=2),
    Case("referral to a dead port shows the answer first", LOCAL + ["x"],
         servers={"a": Serve(b"ReferralServer: whois://127.0.0.1:1\n")},
         stdout=b"ReferralServer: whois://127.0.0.1:1\n\n\nFound a referral to 127.0.0.1:1.\n\n",
         stderr=re.compile(rb"connect: .+\n"), status=2),
    Case("unknown service", ["-h", "127.0.0.1", "-p", "no-such-service", "x"],
         stderr=b"no-such-service/tcp: unknown service.\n", status=2),
    Case("an IPv6 literal is connected to, not looked up", ["-h", "::1", "-p", "1", "x"],
         stderr=re.compile(rb"connect: .+\n"), status=2),
]


class CommandName(unittest.TestCase):
    """The usage line names the command as it was started: the .deb
    installs the program as whois-lookup."""

    def test_usage_names_the_command_started(self) -> None:
        cmd = harness.whois_command()
        if harness.under_wine():
            self.skipTest("Wine starts whois.exe by its own name")
        with tempfile.TemporaryDirectory() as tmp:
            link = os.path.join(tmp, "whois-lookup")
            os.symlink(os.path.abspath(cmd[-1]), link)
            run = subprocess.run(cmd[:-1] + [link, "--help"], capture_output=True, timeout=harness.RUN_SECONDS)
        self.assertEqual(0, run.returncode)
        self.assertTrue(run.stderr.startswith(b"Usage: whois-lookup [OPTION]... OBJECT...\n"), run.stderr[:80])


if __name__ == "__main__":
    harness.main(CASES)
