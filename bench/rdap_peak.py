#!/usr/bin/env python3
"""Peak resident size of an RDAP lookup of hostile answers, each just under
the 4 MiB answer limit, served from a local HTTP server inside a private
network namespace and measured by GNU time.

    bench/rdap_peak.py BUILD/whois [RUNS]

Shapes: long multi-line values (the largest accepted answer), answers of as
many small values as fit (empty objects, empty arrays, numbers, short
strings, members), all read, and arrays nested as deep as fit, which the
reader refuses: their index would take more than three times the answer.
"""
from __future__ import annotations

import json
import os
import re
import subprocess
import sys
from typing import Callable

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from http_server import RDAP_TYPE, HttpServer, Reply  # noqa: E402

SIZE = 4_100_000


def many(head: bytes, item: bytes, n: int, tail: bytes = b"]}") -> bytes:
    return head + b",".join([item] * n) + tail


SHAPES: dict[str, Callable[[], bytes]] = {
    "multi-line values": lambda: json.dumps({
        "objectClassName": "domain", "events": [{"eventAction": "x" * 500_000, "eventDate": "ab\n" * 300_000}],
        "remarks": [{"title": "t", "description": ["l\n" * 200_000] * 4}]}).encode(),
    "empty objects": lambda: many(b'{"entities":[', b"{}", SIZE // 3),
    "empty arrays": lambda: many(b'{"entities":[', b"[]", SIZE // 3),
    "numbers": lambda: many(b'{"status":[', b"0", SIZE // 2),
    "16-byte strings": lambda: many(b'{"status":[', b'"aaaaaaaaaaaaaaaa"', SIZE // 19),
    "members": lambda: b'{"x":{' + b",".join(b'"%07d":0' % i for i in range(SIZE // 12)) + b"}}",
    "nested arrays": lambda: b"[" * (SIZE // 2) + b"]" * (SIZE // 2),
}


def main() -> None:
    harness.enter_namespace()
    harness.setup_namespace()
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    for name, make in SHAPES.items():
        body = make()
        srv = HttpServer({"/ip/192.0.2.1": Reply(body, headers={"Content-Type": RDAP_TYPE})})
        peaks = []
        said = ""
        for _ in range(runs):
            run = subprocess.run(["/usr/bin/time", "-f", "peak %M", program, "--rdap", "-h", srv.origin + "/",
                                  "192.0.2.1"], capture_output=True, timeout=60)
            found = re.search(rb"peak (\d+)", run.stderr)
            peaks.append(int(found.group(1)) / 1024 if found else float("nan"))
            said = run.stderr.decode(errors="replace").splitlines()[0] if run.returncode else ""
        srv.stop()
        print(f"{name:18} {len(body):>9} bytes: status {run.returncode}, {len(run.stdout):>8} bytes out, "
              f"peak {' / '.join(f'{p:.1f}' for p in peaks)} MiB {said[-60:]}")


if __name__ == "__main__":
    main()
