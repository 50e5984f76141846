"""What a terminal is given: when standard output or error is a terminal,
control bytes from a server (or in a URL it names) come in a visible form
that cannot move the cursor, change the title or write the clipboard; line
ends stay line ends. Through a pipe the bytes are as sent. Each stream of
the program gets a pseudo-terminal of its own, so what it is given can be
compared byte for byte; port-43 and RDAP servers listen on loopback of a
private network namespace. The console under Wine is checked on a real
screen by tests/console/screen_check.py."""

from __future__ import annotations

import re

import harness
from harness import ERR, OUT, Case, Serve
from http_server import Reply, link, rdap, redirect
from test_rdap_netns import DNS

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

# ISO-8859-1 as some registries send it, then a line of UTF-8: on a terminal
# the first is read as Windows-1252 and shown in UTF-8, the second as sent.
LATIN1 = b"owner:    Tecnol\xf3gico \x93q\x94 \x81\x1b[2J\r\nutf-8:    b\xc3\xbccher \xc2\x9b\r\n"
LATIN1_SHOWN = (b"owner:    Tecnol\xc3\xb3gico \xe2\x80\x9cq\xe2\x80\x9d \xef\xbf\xbd^[[2J\n"
                b"utf-8:    b\xc3\xbccher \xef\xbf\xbd\n")

CASES = [
    Case("a hostile answer through a pipe: the bytes as sent", ["-h", "whois.test", "x"], netns=True,
         servers={"whois.test": Serve(HOSTILE)}, stdout=HOSTILE_RELAYED, stderr=b""),
    Case("a thin answer through a pipe: the bytes as sent", ["example.com"], netns=True,
         servers={COM: Serve(THIN)}, stdout=THIN, stderr=b""),
    Case("port 43: controls shown, line ends kept", ["-h", "whois.test", "x"], terminals=(OUT, ERR), netns=True,
         servers={"whois.test": Serve(HOSTILE)}, stdout=HOSTILE_SHOWN, stderr=b""),
    Case("ISO-8859-1 through a pipe: the bytes as sent", ["-h", "whois.test", "x"], netns=True,
         servers={"whois.test": Serve(LATIN1)}, stdout=LATIN1.replace(b"\r\n", b"\n"), stderr=b""),
    Case("ISO-8859-1 on a terminal: a line not UTF-8 shown as Windows-1252", ["-h", "whois.test", "x"],
         terminals=(OUT,), netns=True, servers={"whois.test": Serve(LATIN1)}, stdout=LATIN1_SHOWN, stderr=b""),
    Case("only standard error a terminal: the answer as sent", ["-h", "whois.test", "x"], terminals=(ERR,),
         netns=True, servers={"whois.test": Serve(HOSTILE)}, stdout=HOSTILE_RELAYED, stderr=b""),
    Case("a thin answer keeps CR LF and shows a bare CR", ["example.com"], terminals=(OUT,), netns=True,
         servers={COM: Serve(THIN)}, stdout=THIN_SHOWN, stderr=b""),
    # Shown as it arrives: a CR LF and a C1 control cut between two writes.
    Case("a thin answer that pauses inside CR LF and inside a C1 control", ["example.com"], terminals=(OUT,),
         netns=True, servers={COM: Serve(lambda _q: PAUSING_THIN, delay=0.3)}, stdout=PAUSING_THIN_SHOWN,
         stderr=b""),
    # A referral host with a control, C0 or C1, is no host: the line is
    # shown (the control made visible) and not followed.
    Case("a referral host with a C1 control is shown, not followed", ["--verbose", "-h", "whois.test", "x"],
         terminals=(OUT, ERR), netns=True,
         servers={"whois.test": Serve(b"ReferralServer: whois://evil\xc2\x9b2J.test\r\n")},
         stdout=b"Using server whois.test.\nQuery string: \"x\"\n\nReferralServer: whois://evil\xef\xbf\xbd2J.test\n",
         stderr=b""),
    Case("RDAP: an HTTP reason phrase with escapes", ["--rdap", "example.test"], terminals=(OUT, ERR), netns=True,
         http={"/boot/dns.json": DNS,
               "/reg/domain/example.test": Reply(b"", 503, "Down\x1b[2J\x1b]0;t\x07 \u009b1A")},
         stdout=b"", stderr=b"{http}/reg/domain/example.test: HTTP 503 Down^[[2J^[]0;t^G \xef\xbf\xbd1A.\n", status=2),
    Case("RDAP: Retry-After with escapes", ["--rdap", "example.test"], terminals=(ERR,), netns=True,
         http={"/boot/dns.json": DNS,
               "/reg/domain/example.test": Reply(b"{}", 429, headers={"Retry-After": "soon\x1b[2J"})},
         stdout=b"", stderr=(b"{http}/reg/domain/example.test: HTTP 429 Too Many Requests: rate limited by the server; "
                             b"retry after soon^[[2J.\n"), status=2),
    Case("RDAP: a Location with escapes", ["--rdap", "-h", "{http}/a/", "as1"], terminals=(ERR,), netns=True,
         http={"/a/autnum/1": redirect("ftp://evil\x1b[2J/\u009b")},
         stdout=b"", stderr=b"{http}/a/autnum/1: redirect to ftp://evil^[[2J/\xef\xbf\xbd refused.\n", status=2),
    Case("RDAP: values and the link followed, on a terminal", ["--rdap", "example.test"], terminals=(OUT, ERR),
         netns=True,
         http={"/boot/dns.json": DNS,
               "/reg/domain/example.test": rdap({"objectClassName": "domain", "ldhName": "example.test",
                                                 "remarks": [{"description": ["a\x1b[2Jb\u009bc"]}],
                                                 "links": [link("related", "{http}/rar\x1b]0;t\x07")]})},
         stdout=b"Domain Name: example.test\nRemark: a^[[2Jb\xef\xbf\xbdc\n\n\n"
                b"Found a referral to {http}/rar^[]0;t^G.\n\n",
         stderr=re.compile(rb"{http}/rar\^\[\]0;t\^G: [ -~]+\.\n"), status=2),
]


if __name__ == "__main__":
    harness.main(CASES, netns=True)
