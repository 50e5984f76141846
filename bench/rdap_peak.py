#!/usr/bin/env python3
"""Peak resident size of an RDAP lookup of hostile answers, each just under
the 4 MiB answer limit, served from a local HTTP server inside a private
network namespace and measured by GNU time.

    bench/rdap_peak.py BUILD/whois [RUNS]

Shapes: long multi-line values (the largest accepted answer), and answers
of as many small values as fit (empty objects, empty arrays, numbers, short
strings, members), which the reader refuses once their tree would grow too
big.
"""
import http.server
import json
import os
import re
import subprocess
import sys
import threading
from typing import Any, Callable

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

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
}


class Answer(http.server.BaseHTTPRequestHandler):
    body = b"{}"

    def do_GET(self) -> None:
        self.send_response(200)
        self.send_header("Content-Length", str(len(Answer.body)))
        self.end_headers()
        self.wfile.write(Answer.body)

    def log_message(self, format: str, *args: Any) -> None:
        pass


def main() -> None:
    harness.enter_namespace()
    harness.setup_namespace()
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    for name, make in SHAPES.items():
        Answer.body = make()
        peaks = []
        for _ in range(runs):
            run = subprocess.run(["/usr/bin/time", "-f", "peak %M", program, "--rdap", "-h", url, "192.0.2.1"],
                                 capture_output=True, timeout=60)
            peak = re.search(rb"peak (\d+)", run.stderr)
            assert peak is not None, run.stderr
            peaks.append(int(peak.group(1)) / 1024)
            said = run.stderr.decode(errors="replace").splitlines()[0] if run.returncode else ""
        print(f"{name:18} {len(Answer.body):>9} bytes: status {run.returncode}, {len(run.stdout):>8} bytes out, "
              f"peak {' / '.join(f'{p:.1f}' for p in peaks)} MiB {said[-60:]}")
    server.shutdown()


if __name__ == "__main__":
    main()
