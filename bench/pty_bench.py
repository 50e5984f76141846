#!/usr/bin/env python3
"""The relay into a terminal: whois, a raw socket copy (nc) and cat of the
same bytes from a file write a 100 MB answer of CR LF lines into a
pseudo-terminal, raw (no output processing) and cooked (the line
discipline's default, LF made CR LF), while cat drains it.

    pty_bench.py --whois build/release/whois [--runs 7] [--no-record]

The three run in alternation, the order turning each round; each figure is
the median, with the lowest and highest run. The ratios are whois's time
over cat's and over nc's, round by round (above 1: whois is slower). The
figures replace the section "Into a terminal" of bench/latest.md. Not part
of the checks: they depend on the machine and its load.
"""

from __future__ import annotations

import argparse
import datetime
import os
import statistics
import subprocess
import tempfile
import time
import tty

from bench import Server

HERE = os.path.dirname(os.path.abspath(__file__))
SECTION = "## Into a terminal"
QUERY = b"benchmark.example\r\n"


def run_into_pty(argv: list[str], stdin_bytes: bytes | None, raw: bool) -> tuple[float, float, float]:
    """Wall seconds until the output has been drained, and the client's user
    and system CPU seconds."""
    master, slave = os.openpty()
    if raw:
        tty.setraw(slave)
    # The terminal's reader: cat, which ends on EIO once every writer has gone.
    with tempfile.TemporaryFile() as count:
        reader = subprocess.Popen(["sh", "-c", "cat | wc -c"], stdin=master, stdout=count,
                                  stderr=subprocess.DEVNULL)
        os.close(master)
        start = time.perf_counter()
        p = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin_bytes is not None else subprocess.DEVNULL,
                             stdout=slave, stderr=subprocess.DEVNULL)
        os.close(slave)
        if stdin_bytes is not None and p.stdin is not None:
            p.stdin.write(stdin_bytes)
            p.stdin.close()
        _, status, usage = os.wait4(p.pid, 0)
        reader.wait()
        wall = time.perf_counter() - start
        count.seek(0)
        got = int(count.read() or b"0")
    if os.waitstatus_to_exitcode(status) != 0 or got < 1_000_000:
        raise SystemExit(f"{argv[0]}: status {os.waitstatus_to_exitcode(status)}, {got} bytes")
    return wall, usage.ru_utime, usage.ru_stime


def spread(values: list[float], scale: float = 1.0, digits: int = 2) -> str:
    return (f"{statistics.median(values) * scale:.{digits}f} "
            f"({min(values) * scale:.{digits}f}–{max(values) * scale:.{digits}f})")


def measure(whois: str, runs: int, answer_file: str, port: int) -> list[tuple[str, ...]]:
    clients = {
        "whois": ([whois, "-h", "127.0.0.1", "-p", str(port), "benchmark.example"], None),
        "nc": (["nc", "127.0.0.1", str(port)], QUERY),
        "cat": (["cat", answer_file], None),
    }
    rows: list[tuple[str, ...]] = []
    for raw in (True, False):
        wall: dict[str, list[float]] = {who: [] for who in clients}
        user: dict[str, list[float]] = {who: [] for who in clients}
        system: dict[str, list[float]] = {who: [] for who in clients}
        names = list(clients)
        for i in range(runs):
            for who in names[i % 3:] + names[:i % 3]:
                argv, stdin_bytes = clients[who]
                w, u, sy = run_into_pty(argv, stdin_bytes, raw)
                wall[who].append(w)
                user[who].append(u)
                system[who].append(sy)
        mode = "raw" if raw else "cooked"
        for who in clients:
            rows.append((f"{mode} pty: {who}", spread(wall[who], 1.0) + " s", spread(user[who], 1e3, 0) + " ms",
                         spread(system[who], 1e3, 0) + " ms"))
        for ref in ("cat", "nc"):
            ratios = [w / r for w, r in zip(wall["whois"], wall[ref])]
            rows.append((f"{mode} pty: whois time over {ref}'s", spread(ratios), "", ""))
    return rows


def record(rows: list[tuple[str, ...]], runs: int, stamp: str) -> None:
    path = os.path.join(HERE, "latest.md")
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else "# Latest benchmark figures\n"
    text = text.split("\n" + SECTION + "\n")[0].rstrip("\n") + "\n"
    load = os.getloadavg()
    text += (f"\n{SECTION}\n\nMeasured {stamp} with `bench/pty_bench.py`: 100 MB of CR LF lines written "
             f"into a pseudo-terminal that cat drains, {runs} runs of each client in alternation; "
             "median (lowest–highest run). cat copies the same bytes from a file on tmpfs, nc from the "
             "socket. A ratio is whois's time over the other's, round by round: above 1, whois is slower. "
             f"Load average after: {load[0]:.2f}, {load[1]:.2f}, {load[2]:.2f}; {os.cpu_count()} CPUs.\n\n"
             "| measure | wall time | user CPU | system CPU |\n|---|---|---|---|\n")
    text += "".join("| " + " | ".join(r) + " |\n" for r in rows)
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--whois", required=True)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--no-record", action="store_true", help="do not touch bench/latest.md")
    args = ap.parse_args()
    srv = Server("lines100mb")
    try:
        with tempfile.NamedTemporaryFile(dir="/dev/shm", prefix="pty-bench-") as answer:
            # The answer as the server sends it: ask once through nc.
            subprocess.run(["nc", "127.0.0.1", str(srv.port)], input=QUERY, stdout=answer, check=True)
            answer.flush()
            rows = measure(args.whois, args.runs, answer.name, srv.port)
    finally:
        srv.close()
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    width = max(len(r[0]) for r in rows)
    for r in rows:
        print(f"{r[0]:<{width}}  {r[1]:<24} {r[2]:<18} {r[3]}")
    if not args.no_record:
        record(rows, args.runs, stamp)
        print("written: bench/latest.md")


if __name__ == "__main__":
    main()
