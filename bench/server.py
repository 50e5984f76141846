#!/usr/bin/env python3
"""Loopback WHOIS server for the benchmarks.

    server.py KIND [PORT]

Listens on 127.0.0.1 (an ephemeral port unless PORT is given), prints the
port on its first line of output, and answers every connection with the
answer KIND names, after reading the query line:

    lines100mb   100 MB of CR LF lines of 60 to 80 bytes
    short        a 20-line answer
    oneline50mb  one 50 MB line without a line feed

The answer is built once, in memory, and sent with one sendall, so the
server is never what limits a run.
"""
import random
import socket
import sys
import threading

MB = 1_000_000


def lines(total: int, seed: int = 1) -> bytes:
    rnd = random.Random(seed)
    chunk = bytearray()
    while len(chunk) < MB:
        n = rnd.randint(60, 80) - 2
        chunk += bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz0123456789 :.-") for _ in range(n))
        chunk += b"\r\n"
    out = bytearray()
    while len(out) < total:
        out += chunk
    # Cut at a line end so that every line keeps its 60 to 80 bytes.
    cut = out.rfind(b"\r\n", 0, total) + 2
    return bytes(out[:cut])


def answer(kind: str) -> bytes:
    if kind == "lines100mb":
        return lines(100 * MB)
    if kind == "short":
        return b"".join(b"field-%02d:      value of line %02d for the benchmark\r\n" % (i, i) for i in range(20))
    if kind == "oneline50mb":
        return b"x" * (50 * MB)
    raise SystemExit(f"unknown answer kind {kind}")


def serve(conn: socket.socket, data: bytes) -> None:
    with conn:
        try:
            conn.settimeout(10)  # a client that sends no query is dropped
            conn.recv(4096)
            conn.settimeout(None)
            conn.sendall(data)
        except OSError:
            pass


def main() -> None:
    data = answer(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lsock.bind(("127.0.0.1", port))
    lsock.listen(64)
    print(lsock.getsockname()[1], len(data), flush=True)
    while True:
        conn, _ = lsock.accept()
        threading.Thread(target=serve, args=(conn, data), daemon=True).start()


if __name__ == "__main__":
    main()
