"""Bytes in and out: a non-ASCII operand reaches the server as the same UTF-8
bytes on every platform, and answers reach standard output byte for byte
(no CR LF translation, no change to bytes that are not ASCII)."""

import harness
from harness import Case, Serve

LOCAL = ["-h", "127.0.0.1", "-p", "{port:a}"]
IDN = "b\u00fccher.example"  # the command line holds it as UTF-8

CASES = [
    Case("UTF-8 operand sent as UTF-8", LOCAL + [IDN],
         servers={"a": Serve(b"ok\r\n")},
         queries={"a": [b"b\xc3\xbccher.example\r\n"]},
         stdout=b"ok\n", stderr=b""),
    Case("UTF-8 operands joined by a blank", LOCAL + ["\u65e5\u672c", "\u00e9t\u00e9"],
         servers={"a": Serve(b"")},
         queries={"a": [b"\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9t\xc3\xa9\r\n"]},
         stdout=b"", stderr=b""),
    Case("answer bytes pass unchanged but for the line ends", LOCAL + ["x"],
         servers={"a": Serve(b"caf\xe9\r\ngr\xc3\xbc\xc3\x9fe\n\x1atail\r\n\n\r\nend")},
         stdout=b"caf\xe9\ngr\xc3\xbc\xc3\x9fe\n\x1atail\n\n\nend\n", stderr=b""),
    Case("a UTF-8 sequence split between pieces", LOCAL + ["x"],
         servers={"a": Serve(b"gr\xc3\xbc\xc3\x9fe\n", chunk=3, delay=0.05)},
         stdout=b"gr\xc3\xbc\xc3\x9fe\n", stderr=b""),
]

if __name__ == "__main__":
    harness.main(CASES)
