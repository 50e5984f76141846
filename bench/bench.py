#!/usr/bin/env python3
"""Relay benchmarks: the real binary against a raw socket copy (nc).

Run through bench/run.sh, which builds the binaries first. Every figure is
the median over several runs; the raw copy runs in the same session, with
the same answer from the same loopback server, so ratios compare like with
like. Prints a table, writes bench/results/bench-<time>.json and rewrites
bench/latest.md.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIME = "/usr/bin/time"  # GNU time, for the peak resident set size

TARGETS = {
    "throughput_ratio": ("≥", 0.7),
    "latency_ratio": ("≤", 1.0),
    "rss_100mb_kib": ("<", 4096),
    "rss_oneline_kib": ("<", 4096),
}


class Server:
    """bench/server.py in its own process, so that it never competes with
    the measuring process for the interpreter."""

    def __init__(self, kind):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), kind],
                                     stdout=subprocess.PIPE, text=True)
        port, size = self.proc.stdout.readline().split()
        self.port, self.size = int(port), int(size)

    def close(self):
        self.proc.kill()
        self.proc.wait()


def run_once(argv, stdin_bytes):
    """Runs argv with output to /dev/null; returns the seconds from start to exit."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        p = subprocess.run(argv, input=stdin_bytes, stdin=None if stdin_bytes is not None else subprocess.DEVNULL,
                           stdout=null, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
    if p.returncode != 0:
        raise SystemExit(f"{argv[0]} ended with status {p.returncode}: {p.stderr.decode(errors='replace')}")
    return elapsed


def peak_rss(argv, stdin_bytes):
    """Peak resident set size in KiB. Measured through GNU time: a child
    forked from this interpreter would carry the interpreter's size into its
    peak (Linux keeps the high-water mark across exec); GNU time is small."""
    with tempfile.NamedTemporaryFile("r") as out:
        run_once([TIME, "-f", "%M", "-o", out.name] + argv, stdin_bytes)
        return int(out.read().split()[-1])


def whois_cmd(binary, port):
    return [binary, "-h", "127.0.0.1", "-p", str(port), "benchmark.example"]


def nc_cmd(port):
    return ["nc", "127.0.0.1", str(port)]


def measure(binary, kind, runs, rss_runs=3):
    """Median time and peak RSS of the relay and of nc for one answer kind."""
    srv = Server(kind)
    try:
        query = b"benchmark.example\r\n"
        cmds = {"whois": (whois_cmd(binary, srv.port), None), "nc": (nc_cmd(srv.port), query)}
        times = {who: [] for who in cmds}
        for _ in range(runs):
            # Alternate so that any drift of the machine hits both alike.
            for who, (argv, stdin) in cmds.items():
                times[who].append(run_once(argv, stdin))
        out = {"answer_bytes": srv.size, "runs": runs}
        for who, (argv, stdin) in cmds.items():
            rss = [peak_rss(argv, stdin) for _ in range(rss_runs)]
            out[who] = {"seconds": statistics.median(times[who]), "seconds_all": times[who],
                        "rss_kib": statistics.median(rss), "rss_kib_max": max(rss)}
        return out
    finally:
        srv.close()


def classify(bench_binary, repetitions):
    """ns per object of whichwhois, from the Google Benchmark program."""
    r = subprocess.run([bench_binary, "--benchmark_format=json",
                        f"--benchmark_repetitions={repetitions}",
                        "--benchmark_report_aggregates_only=true"],
                       check=True, capture_output=True, text=True)
    data = json.loads(r.stdout)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        # items_per_second counts objects; its inverse is the time per object.
        out[name] = 1e9 / b["items_per_second"]
    return out


def verdict(key, value):
    op, limit = TARGETS[key]
    ok = {"≥": value >= limit, "≤": value <= limit, "<": value < limit}[op]
    return f"{op} {limit:g}", "met" if ok else "MISSED"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--whois", default=os.path.join(ROOT, "build", "release", "whois"))
    ap.add_argument("--classify-bench", default=os.path.join(ROOT, "build", "bench", "bench", "classify_bench"))
    ap.add_argument("--runs", type=int, default=7, help="runs per large transfer")
    ap.add_argument("--latency-runs", type=int, default=41)
    ap.add_argument("--no-record", action="store_true", help="do not rewrite bench/latest.md")
    args = ap.parse_args()
    for tool, package in (("nc", "netcat-openbsd"), (TIME, "time")):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} is needed: apt-get install {package}")

    big = measure(args.whois, "lines100mb", args.runs)
    short = measure(args.whois, "short", args.latency_runs)
    oneline = measure(args.whois, "oneline50mb", args.runs)
    ns = classify(args.classify_bench, 5) if os.path.exists(args.classify_bench) else {}

    mb = big["answer_bytes"] / 1e6
    f = {
        "throughput_whois_mb_s": mb / big["whois"]["seconds"],
        "throughput_nc_mb_s": mb / big["nc"]["seconds"],
        "latency_whois_ms": short["whois"]["seconds"] * 1e3,
        "latency_nc_ms": short["nc"]["seconds"] * 1e3,
        "rss_100mb_kib": big["whois"]["rss_kib_max"],
        "rss_oneline_kib": oneline["whois"]["rss_kib_max"],
        "rss_short_kib": short["whois"]["rss_kib_max"],
        "rss_nc_100mb_kib": big["nc"]["rss_kib_max"],
    }
    f["throughput_ratio"] = f["throughput_whois_mb_s"] / f["throughput_nc_mb_s"]
    f["latency_ratio"] = f["latency_whois_ms"] / f["latency_nc_ms"]

    rows = [
        ("throughput, 100 MB of CR LF lines", f"{f['throughput_whois_mb_s']:.0f} MB/s",
         f"{f['throughput_nc_mb_s']:.0f} MB/s", f"{f['throughput_ratio']:.2f}", *verdict("throughput_ratio", f["throughput_ratio"])),
        (f"latency, 20-line answer (median of {args.latency_runs})", f"{f['latency_whois_ms']:.2f} ms",
         f"{f['latency_nc_ms']:.2f} ms", f"{f['latency_ratio']:.2f}", *verdict("latency_ratio", f["latency_ratio"])),
        ("peak RSS, 20-line answer", f"{f['rss_short_kib'] / 1024:.2f} MiB", "", "", "", ""),
        ("peak RSS, 100 MB answer", f"{f['rss_100mb_kib'] / 1024:.2f} MiB",
         f"{f['rss_nc_100mb_kib'] / 1024:.2f} MiB", "", "< 4 MiB", verdict("rss_100mb_kib", f["rss_100mb_kib"])[1]),
        ("peak RSS, one 50 MB line without LF", f"{f['rss_oneline_kib'] / 1024:.2f} MiB",
         f"{oneline['nc']['rss_kib_max'] / 1024:.2f} MiB", "", "< 4 MiB", verdict("rss_oneline_kib", f["rss_oneline_kib"])[1]),
    ]
    for name, value in sorted(ns.items()):
        rows.append((f"classification: {name}", f"{value:.1f} ns/object", "", "", "", ""))

    header = ("measure", "whois", "raw copy (nc)", "ratio", "target", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())

    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    machine = f"{platform.machine()}, {os.cpu_count()} CPUs, Linux {platform.release()}"
    result = {"time": stamp, "machine": machine, "figures": f, "classify_ns_per_object": ns,
              "raw": {"lines100mb": big, "short": short, "oneline50mb": oneline}}
    os.makedirs(os.path.join(HERE, "results"), exist_ok=True)
    path = os.path.join(HERE, "results", f"bench-{stamp.replace(':', '')}.json")
    with open(path, "w") as fh:
        json.dump(result, fh, indent=2)
    print(f"\nwritten: {os.path.relpath(path, ROOT)}")

    if not args.no_record:
        with open(os.path.join(HERE, "latest.md"), "w") as fh:
            fh.write(f"# Latest benchmark figures\n\nMeasured {stamp} on {machine} with `bench/run.sh`; "
                     "medians over several runs, loopback only.\n\n")
            fh.write("| " + " | ".join(header[:-1]) + " | |\n|" + "---|" * len(header) + "\n")
            for r in rows:
                fh.write("| " + " | ".join(str(c) for c in r) + " |\n")
        print("written: bench/latest.md")
    missed = [r[0] for r in rows if r[-1] == "MISSED"]
    if missed:
        print("targets missed: " + "; ".join(missed))


if __name__ == "__main__":
    main()
