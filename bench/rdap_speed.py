#!/usr/bin/env python3
"""RDAP answers read and shown against the transfer alone: `whois --rdap`
and curl fetch the same answer from one loopback server, run by run in
alternation, inside a private network namespace.

    bench/rdap_speed.py BUILD/whois [--runs N] [--record]

The answers are shaped like a registry's answer for a network: entities
with vCards, roles, events, links and remarks, an abuse contact nested in
each, from 4 KiB to just under the 4 MiB limit. For each size: the wall
time of each client (median, lowest and highest run), the ratio of
whois's time to curl's, pair by pair, and each client's peak resident
size, and how much more whois's peak is than curl's, as a multiple of the
answer. --record writes the table into bench/latest.md under its own
heading. Not one of the checks: the times depend on the machine's load.
"""
from __future__ import annotations

import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Any, AnyStr

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402  (namespace entry, shared with the e2e suites)
from http_server import RDAP_TYPE, HttpServer, Reply  # noqa: E402

SIZES = {"4 KiB": 4 << 10, "64 KiB": 64 << 10, "1 MiB": 1 << 20, "4 MiB": (4 << 20) - 4096}
HEADING = "## RDAP answers against curl"
TIME = "/usr/bin/time"  # GNU time, for the peak resident set size


class PlainServer(HttpServer):
    """Sends bodies as they are: no placeholders to fill in, no time spent
    looking for them."""

    def fill(self, text: AnyStr) -> AnyStr:
        return text


def entity(i: int) -> dict[str, Any]:
    """A contact as registries write them."""
    return {
        "objectClassName": "entity", "handle": f"NOC{i}-EXAMPLE", "roles": ["technical", "administrative"],
        "vcardArray": ["vcard", [
            ["version", {}, "text", "4.0"], ["fn", {}, "text", f"Network Operations {i}"],
            ["adr", {"label": f"{i} Example Street\nSuite 100\nSomewhere\nVA\n20100\nUnited States"}, "text",
             ["", "", "", "", "", "", ""]],
            ["kind", {}, "text", "group"], ["email", {}, "text", f"noc{i}@example.net"],
            ["tel", {"type": ["work", "voice"]}, "text", f"+1-555-010-{i % 10000:04d}"]]],
        "links": [{"value": f"https://rdap.example.net/entity/NOC{i}-EXAMPLE", "rel": "self",
                   "type": RDAP_TYPE, "href": f"https://rdap.example.net/entity/NOC{i}-EXAMPLE"}],
        "events": [{"eventAction": "registration", "eventDate": "2001-01-01T00:00:00-05:00"},
                   {"eventAction": "last changed", "eventDate": "2020-01-01T00:00:00-05:00"}],
        "remarks": [{"title": "Remarks", "description": ["Reports of abuse go to the abuse contact."]}],
        "entities": [{"objectClassName": "entity", "handle": f"ABUSE{i}", "roles": ["abuse"],
                      "vcardArray": ["vcard", [["fn", {}, "text", "Abuse desk"],
                                               ["email", {}, "text", f"abuse{i}@example.net"]]]}],
        "status": ["validated"], "port43": "whois.example.net"}


def answer(size: int) -> bytes:
    """A network's answer of about `size` bytes, never more."""
    head = {"rdapConformance": ["rdap_level_0"], "objectClassName": "ip network", "handle": "NET-192-0-2-0-1",
            "startAddress": "192.0.2.0", "endAddress": "192.0.2.255", "ipVersion": "v4", "name": "EXAMPLE-NET",
            "type": "DIRECT ALLOCATION",
            "notices": [{"title": "Terms of Use", "description": ["Use of this data is subject to terms."]}]}
    entities: list[dict[str, Any]] = []
    head["entities"] = entities
    total = len(json.dumps(head))
    while True:
        e = entity(len(entities))
        grown = total + len(json.dumps(e)) + 2
        if grown > size:
            break
        entities.append(e)
        total = grown
    return json.dumps(head).encode()


def run(argv: list[str]) -> tuple[float, float, int, bytes]:
    """Wall seconds, peak resident KiB, status and standard output of one
    run. GNU time measures the client alone (a child's own figure would
    count the copy of this interpreter it was forked from)."""
    with tempfile.NamedTemporaryFile() as peak:
        start = time.perf_counter()
        proc = subprocess.run([TIME, "-f", "%M", "-o", peak.name] + argv, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        wall = time.perf_counter() - start
        kib = float(peak.read().split()[-1])
    return wall, kib, proc.returncode, proc.stdout


def spread(values: list[float], fmt: str = "{:.2f}") -> str:
    """Median (lowest–highest)."""
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def measure(program: str, body: bytes, runs: int) -> dict[str, list[float]]:
    """Both clients on one answer, alternating which goes first."""
    srv = PlainServer({"/ip/192.0.2.1": Reply(body, headers={"Content-Type": RDAP_TYPE})})
    url = srv.origin + "/"
    clients = {"whois": [program, "--rdap", "-h", url, "192.0.2.1"],
               "curl": ["curl", "-sS", "-o", "-", "-H", f"Accept: {RDAP_TYPE}", url + "ip/192.0.2.1"]}
    got: dict[str, list[float]] = {"whois": [], "curl": [], "whois_kib": [], "curl_kib": [], "ratio": []}
    env_cache = os.environ.get("XDG_CACHE_HOME")
    os.environ["XDG_CACHE_HOME"] = "/nonexistent"
    try:
        for i in range(runs):
            order = ["whois", "curl"] if i % 2 == 0 else ["curl", "whois"]
            for name in order:
                wall, kib, status, out = run(clients[name])
                if status != 0 or not out:
                    print(f"{name} failed on a {len(body)}-byte answer: status {status}", file=sys.stderr)
                    return {}
                got[name].append(wall * 1000)
                got[name + "_kib"].append(kib / 1024)
            got["ratio"].append(got["whois"][-1] / got["curl"][-1])
    finally:
        srv.stop()
        if env_cache is None:
            del os.environ["XDG_CACHE_HOME"]
        else:
            os.environ["XDG_CACHE_HOME"] = env_cache
    return got


def table(results: dict[str, tuple[int, dict[str, list[float]]]]) -> list[str]:
    rows = ["| answer | whois ms | curl ms | whois / curl | whois peak MiB | curl peak MiB "
            "| (whois − curl peak) / answer |", "|---|---|---|---|---|---|---|"]
    for name, (size, got) in results.items():
        if not got:
            rows.append(f"| {name} ({size} bytes) | refused | | | | | |")
            continue
        beyond = statistics.median(got["whois_kib"]) - statistics.median(got["curl_kib"])
        per_answer = beyond * 1024 * 1024 / size
        rows.append(f"| {name} ({size} bytes) | {spread(got['whois'])} | {spread(got['curl'])} | "
                    f"{spread(got['ratio'])} | {spread(got['whois_kib'], '{:.1f}')} | "
                    f"{spread(got['curl_kib'], '{:.1f}')} | {per_answer:.1f} |")
    return rows


def record(lines: list[str]) -> None:
    """Replaces this bench's section of bench/latest.md (or adds it)."""
    path = os.path.join(HERE, "latest.md")
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else "# Latest benchmark figures\n"
    text = re.sub(r"\n" + re.escape(HEADING) + r"\n.*?(?=\n## |\Z)", "", text, flags=re.S).rstrip("\n")
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text + "\n\n" + HEADING + "\n\n" + "\n".join(lines) + "\n")


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("whois")
    ap.add_argument("--runs", type=int, default=9, help="runs of each client per answer (15 at most)")
    ap.add_argument("--record", action="store_true", help="write the table into bench/latest.md")
    args = ap.parse_args()
    runs = min(args.runs, 15)  # one server takes 32 connections
    program = os.path.abspath(args.whois)
    harness.enter_namespace()
    harness.setup_namespace()
    load_before = os.getloadavg()
    results = {name: (len(body), measure(program, body, runs))
               for name, body in ((n, answer(s)) for n, s in SIZES.items())}
    load_after = os.getloadavg()
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    lines = [f"Measured {stamp} with `bench/rdap_speed.py`, {runs} runs of each client per answer, in "
             f"alternation; load average {load_before[0]:.2f} before, {load_after[0]:.2f} after, "
             f"{os.cpu_count()} CPUs. Median (lowest–highest run); the ratio is whois's time over curl's, run "
             "pair by run pair (curl only fetches; whois fetches, reads and shows the answer).", ""]
    lines += table(results)
    print("\n".join(lines))
    if args.record:
        record(lines)


if __name__ == "__main__":
    main()
