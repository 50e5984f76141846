#!/usr/bin/env python3
"""Relay benchmarks: the real binary against a raw socket copy (nc).

Run through bench/run.sh, which builds the binaries first. Both clients
fetch the same answer from the same loopback server, run by run in
alternation, so that whatever the machine does meanwhile falls on both
alike. Every figure is a median with its spread (lowest to highest run);
the machine's load is recorded before and after. Absolute times vary from
machine to machine and from hour to hour; the ratios to nc are what to
compare. Prints a table, writes bench/results/bench-<time>.json and
rewrites bench/latest.md.
"""
import argparse
import datetime
import hashlib
import json
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import IO, Any

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIME = "/usr/bin/time"  # GNU time, for the peak resident set size
TMPFS = "/dev/shm"

# Output targets of the throughput runs and the ratio each must reach.
SINKS = {
    "devnull": ("/dev/null", 0.9),
    "pipe": ("a pipe into cat > /dev/null", 0.9),
    "tmpfs": (f"a file on tmpfs ({TMPFS})", 1.0),
}
LATENCY_TARGET = 1.0     # whois time / nc time, at most
# The relay with disclaimer hiding on (-H) against the same relay without
# it, over the same answer in one process: the ratio each must reach.
HIDING_PAIRS = {
    "random text lines": ("BM_relay_block", "BM_relay_block_hiding"),
    "record lines": ("BM_relay_record", "BM_relay_record_hiding"),
}
HIDING_TARGET = 0.9
RSS_TARGET_KIB = 4096    # peak resident set size, below

Stats = dict[str, Any]  # median, min, max, all (and of_medians for a ratio)
Micro = dict[str, tuple[str, list[float]]]  # benchmark -> unit, value of each repetition
Row = tuple[str, str, str, str, str, str]  # a line of the table


class Server:
    """bench/server.py in its own process, so that it never competes with
    the measuring process for the interpreter."""

    def __init__(self, kind: str) -> None:
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), kind],
                                     stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout is not None
        port, size = self.proc.stdout.readline().split()
        self.port, self.size = int(port), int(size)

    def close(self) -> None:
        self.proc.kill()
        self.proc.wait()


class Run:
    """One client run: wall seconds from start until the output has been
    taken in full, and the client's own user and system CPU seconds."""

    def __init__(self, wall: float, user: float, system: float) -> None:
        self.wall, self.user, self.system = wall, user, system


def spawn(argv: list[str], stdin_bytes: bytes | None,
          stdout: int | IO[Any]) -> tuple[subprocess.Popen[bytes], IO[bytes]]:
    err = tempfile.TemporaryFile()
    p = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin_bytes is not None else subprocess.DEVNULL,
                         stdout=stdout, stderr=err)
    if stdin_bytes is not None:
        assert p.stdin is not None
        p.stdin.write(stdin_bytes)
        p.stdin.close()
    return p, err


def reap(p: subprocess.Popen[bytes], err: IO[bytes], argv: list[str]) -> resource.struct_rusage:
    """Waits for the client; returns its rusage."""
    usage: resource.struct_rusage
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        err.seek(0)
        raise SystemExit(f"{argv[0]} ended with status {p.returncode}: {err.read().decode(errors='replace')}")
    return usage


def run_once(argv: list[str], stdin_bytes: bytes | None, sink: str, path: str | None = None) -> Run:
    if sink == "pipe":
        r, w = os.pipe()
        cat = subprocess.Popen(["cat"], stdin=r, stdout=subprocess.DEVNULL)
        os.close(r)
        start = time.perf_counter()
        p, err = spawn(argv, stdin_bytes, w)
        os.close(w)
        usage = reap(p, err, argv)
        cat.wait()
        wall = time.perf_counter() - start
    else:
        target = os.devnull if sink == "devnull" else path
        assert target is not None, f"{sink} needs a file"
        with open(target, "wb") as out:
            start = time.perf_counter()
            p, err = spawn(argv, stdin_bytes, out)
            usage = reap(p, err, argv)
            wall = time.perf_counter() - start
    return Run(wall, usage.ru_utime, usage.ru_stime)


def peak_rss(argv: list[str], stdin_bytes: bytes | None) -> int:
    """Peak resident set size in KiB. Measured through GNU time: a child
    forked from this interpreter would carry the interpreter's size into its
    peak (Linux keeps the high-water mark across exec); GNU time is small."""
    with tempfile.NamedTemporaryFile("r") as out:
        run_once([TIME, "-f", "%M", "-o", out.name] + argv, stdin_bytes, "devnull")
        return int(out.read().split()[-1])


def whois_cmd(binary: str, port: int) -> list[str]:
    return [binary, "-h", "127.0.0.1", "-p", str(port), "benchmark.example"]


def nc_cmd(port: int) -> list[str]:
    return ["nc", "127.0.0.1", str(port)]


QUERY = b"benchmark.example\r\n"


def stats(values: list[float]) -> Stats:
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "all": values}


def alternate(srv: Server, binary: str, sink: str, runs: int, path: str | None = None) -> dict[str, Any]:
    """Runs whois and nc in alternation (which one goes first alternates
    too); returns per-client time and CPU figures."""
    cmds = {"whois": (whois_cmd(binary, srv.port), None), "nc": (nc_cmd(srv.port), QUERY)}
    got: dict[str, list[Run]] = {who: [] for who in cmds}
    for i in range(runs):
        order = list(cmds) if i % 2 == 0 else list(reversed(cmds))
        for who in order:
            argv, stdin = cmds[who]
            got[who].append(run_once(argv, stdin, sink, path))
    out: dict[str, Any] = {}
    for who, rs in got.items():
        out[who] = {"wall": stats([r.wall for r in rs]), "user": stats([r.user for r in rs]),
                    "system": stats([r.system for r in rs]), "cpu": stats([r.user + r.system for r in rs])}
    # Ratio of throughputs, run pair by run pair, so that its spread shows.
    pairs = [n.wall / w.wall for w, n in zip(got["whois"], got["nc"])]
    out["ratio"] = stats(pairs)
    out["ratio"]["of_medians"] = out["nc"]["wall"]["median"] / out["whois"]["wall"]["median"]
    return out


def digest_of(binary: str, srv: Server, path: str) -> str:
    run_once(whois_cmd(binary, srv.port), None, "tmpfs", path)
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while block := f.read(1 << 20):
            h.update(block)
    return h.hexdigest()


def micro(bench_binary: str, repetitions: int) -> Micro:
    """Every repetition of a Google Benchmark program, in repetition order:
    ns per item where it counts items, MB/s where it counts bytes. The
    repetitions of its benchmarks are interleaved, so that the load of the
    moment falls on all of them alike."""
    r = subprocess.run([bench_binary, "--benchmark_format=json",
                        f"--benchmark_repetitions={repetitions}",
                        "--benchmark_enable_random_interleaving=true"],
                       check=True, capture_output=True, text=True)
    runs: dict[str, tuple[str, dict[int, float]]] = {}
    for b in json.loads(r.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if "items_per_second" in b:
            unit, value = "ns/object", 1e9 / b["items_per_second"]
        elif "bytes_per_second" in b:
            unit, value = "MB/s", b["bytes_per_second"] / 1e6
        else:
            continue
        runs.setdefault(b["run_name"], (unit, {}))[1][b.get("repetition_index", 0)] = value
    return {name: (unit, [values[i] for i in sorted(values)]) for name, (unit, values) in runs.items()}


def micro_rows(ns: Micro) -> tuple[list[Row], list[str]]:
    """Table rows of the micro-benchmarks, then of the -H ratios (run with
    -H over run without, repetition by repetition), and the targets missed."""
    rows: list[Row] = []
    missed: list[str] = []
    for name, (unit, values) in sorted(ns.items()):
        rows.append((f"micro-benchmark: {name}",
                     f"{statistics.median(values):.1f} {unit} ({min(values):.1f}–{max(values):.1f})",
                     "", "", "", ""))
    for answer, (plain, hiding) in HIDING_PAIRS.items():
        if plain not in ns or hiding not in ns:
            continue
        ratios = [h / p for p, h in zip(ns[plain][1], ns[hiding][1])]
        r = stats(ratios)
        ok = r["median"] >= HIDING_TARGET
        if not ok:
            missed.append(f"-H on {answer}")
        rows.append((f"relay with -H over without, {answer}", "", "",
                     f"{r['median']:.2f} ({r['min']:.2f}–{r['max']:.2f})", f"≥ {HIDING_TARGET:g}",
                     "met" if ok else "MISSED"))
    return rows, missed


def print_table(rows: list[Row]) -> Row:
    header: Row = ("measure", "whois", "raw copy (nc)", "ratio", "target", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    return header


def load() -> dict[str, float]:
    one, five, fifteen = os.getloadavg()
    return {"1min": one, "5min": five, "15min": fifteen}


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--whois", default=os.path.join(ROOT, "build", "release", "whois"))
    ap.add_argument("--previous", help="binary of the previous build, whose output bytes must be the same")
    ap.add_argument("--micro-bench", action="append", default=[],
                    help="Google Benchmark program to run too (classification, relay core)")
    ap.add_argument("--runs", type=int, default=9, help="runs of each client per target")
    ap.add_argument("--latency-runs", type=int, default=41)
    ap.add_argument("--micro-repetitions", type=int, default=9)
    ap.add_argument("--no-record", action="store_true", help="do not rewrite bench/latest.md")
    ap.add_argument("--micro-only", action="store_true",
                    help="run only the micro-benchmarks: print them and the load, record nothing")
    args = ap.parse_args()
    if args.micro_only:
        before = load()
        ns: Micro = {}
        for program in args.micro_bench:
            ns.update(micro(program, args.micro_repetitions))
        after = load()
        print_table(micro_rows(ns)[0])
        print(f"\nLoad average (1 min) before: {before['1min']:.2f}; after: {after['1min']:.2f}; "
              f"{os.cpu_count()} CPUs.")
        return
    for tool, package in (("nc", "netcat-openbsd"), (TIME, "time"), ("cat", "coreutils")):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} is needed: apt-get install {package}")

    load_before = load()
    fd, path = tempfile.mkstemp(prefix="whois-bench-", dir=TMPFS if os.path.isdir(TMPFS) else None)
    os.close(fd)
    results: dict[str, Any] = {"sinks": {}, "same_output": {}}
    try:
        for kind in ("lines100mb", "oneline50mb", "short"):
            srv = Server(kind)
            try:
                if args.previous:
                    mine, theirs = digest_of(args.whois, srv, path), digest_of(args.previous, srv, path)
                    results["same_output"][kind] = mine == theirs
                if kind == "lines100mb":
                    results["answer_bytes"] = srv.size
                    for sink in SINKS:
                        results["sinks"][sink] = alternate(srv, args.whois, sink, args.runs, path)
                    results["rss_100mb_kib"] = max(peak_rss(whois_cmd(args.whois, srv.port), None) for _ in range(3))
                    results["rss_nc_100mb_kib"] = max(peak_rss(nc_cmd(srv.port), QUERY) for _ in range(3))
                elif kind == "oneline50mb":
                    results["rss_oneline_kib"] = max(peak_rss(whois_cmd(args.whois, srv.port), None)
                                                     for _ in range(3))
                else:
                    results["latency"] = alternate(srv, args.whois, "devnull", args.latency_runs)
                    results["rss_short_kib"] = max(peak_rss(whois_cmd(args.whois, srv.port), None)
                                                   for _ in range(3))
            finally:
                srv.close()
    finally:
        os.unlink(path)
    load_after = load()
    ns = {}
    for program in args.micro_bench:
        ns.update(micro(program, args.micro_repetitions))

    mb = results["answer_bytes"] / 1e6
    rows: list[Row] = []

    def rate(wall: Stats) -> str:
        return f"{mb / wall['median']:.0f} MB/s ({mb / wall['max']:.0f}–{mb / wall['min']:.0f})"

    def cpu(c: Stats) -> str:
        return f"{c['median'] * 100 / mb * 1e3:.0f} ms ({c['min'] * 100 / mb * 1e3:.0f}–{c['max'] * 100 / mb * 1e3:.0f})"

    missed: list[str] = []
    for sink, (label, target) in SINKS.items():
        s = results["sinks"][sink]
        r = s["ratio"]
        ok = r["median"] >= target
        if not ok:
            missed.append(f"throughput to {label}")
        rows.append((f"throughput to {label}", rate(s["whois"]["wall"]), rate(s["nc"]["wall"]),
                     f"{r['median']:.2f} ({r['min']:.2f}–{r['max']:.2f})", f"≥ {target:g}", "met" if ok else "MISSED"))
        rows.append((f"user+system CPU per 100 MB, to {label}", cpu(s["whois"]["cpu"]), cpu(s["nc"]["cpu"]),
                     "", "", ""))
        rows.append((f"user CPU per 100 MB, to {label}", cpu(s["whois"]["user"]), cpu(s["nc"]["user"]),
                     "", "", ""))
    lat = results["latency"]
    ok = lat["ratio"]["median"] >= 1 / LATENCY_TARGET
    if not ok:
        missed.append("latency")

    def ms(wall: Stats) -> str:
        return f"{wall['median'] * 1e3:.2f} ms ({wall['min'] * 1e3:.2f}–{wall['max'] * 1e3:.2f})"

    inv = lat["ratio"]
    rows.append((f"start to exit, 20-line answer ({args.latency_runs} runs each)", ms(lat["whois"]["wall"]),
                 ms(lat["nc"]["wall"]), f"{1 / inv['median']:.2f} ({1 / inv['max']:.2f}–{1 / inv['min']:.2f})",
                 f"≤ {LATENCY_TARGET:g}", "met" if ok else "MISSED"))
    for key, label, nc_key in (("rss_short_kib", "peak RSS, 20-line answer", None),
                               ("rss_100mb_kib", "peak RSS, 100 MB answer", "rss_nc_100mb_kib"),
                               ("rss_oneline_kib", "peak RSS, one 50 MB line without LF", None)):
        ok = results[key] < RSS_TARGET_KIB
        if not ok:
            missed.append(label)
        rows.append((label, f"{results[key] / 1024:.2f} MiB",
                     f"{results[nc_key] / 1024:.2f} MiB" if nc_key else "", "", "< 4 MiB", "met" if ok else "MISSED"))
    more_rows, more_missed = micro_rows(ns)
    rows += more_rows
    missed += more_missed
    header = print_table(rows)

    if args.previous:
        same = results["same_output"]
        verdict = "the same" if all(same.values()) else "DIFFERENT: " + ", ".join(k for k, v in same.items() if not v)
        line = f"Output bytes against the previous build ({args.previous}): {verdict}."
    else:
        line = "Output bytes: no previous build to compare with."
    print("\n" + line)
    loads = (f"Load average (1, 5, 15 min) before: {load_before['1min']:.2f}, {load_before['5min']:.2f}, "
             f"{load_before['15min']:.2f}; after: {load_after['1min']:.2f}, {load_after['5min']:.2f}, "
             f"{load_after['15min']:.2f}; {os.cpu_count()} CPUs.")
    print(loads)

    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    machine = f"{platform.machine()}, {os.cpu_count()} CPUs, Linux {platform.release()}"
    result = {"time": stamp, "machine": machine, "load_before": load_before, "load_after": load_after,
              "runs": args.runs, "results": results, "micro": ns, "missed": missed}
    os.makedirs(os.path.join(HERE, "results"), exist_ok=True)
    out_path = os.path.join(HERE, "results", f"bench-{stamp.replace(':', '')}.json")
    with open(out_path, "w") as fh:
        json.dump(result, fh, indent=2)
    print(f"\nwritten: {os.path.relpath(out_path, ROOT)}")

    if not args.no_record:
        with open(os.path.join(HERE, "latest.md"), "w") as fh:
            fh.write(f"# Latest benchmark figures\n\nMeasured {stamp} on {machine} with `bench/run.sh`, "
                     f"loopback only, {args.runs} runs of each client per target, the two clients in "
                     "alternation. Each figure is the median, with the lowest and highest run in brackets; "
                     "each ratio is taken run pair by run pair, and they do not all go the same way: "
                     "the throughput ratios are nc's time over whois's (above 1: whois is faster), the "
                     "start-to-exit ratio is whois's time over nc's (below 1: whois is faster), and the -H "
                     "ratios are the relay's speed with -H over its speed without (below 1: hiding costs). "
                     "Absolute times vary from machine to machine and with the machine's load; compare "
                     "the ratios.\n\n")
            fh.write(loads + "\n\n" + line + "\n\n")
            fh.write("| " + " | ".join(header[:-1]) + " | |\n|" + "---|" * len(header) + "\n")
            for r in rows:
                fh.write("| " + " | ".join(str(c) for c in r) + " |\n")
            fh.write("\nThroughput counts the bytes the server sent (100 MB of CR LF lines of 60 to 80 bytes). "
                     "CPU is the client's own, per 100 MB. The micro-benchmarks run in one process: "
                     "`BM_relay_block` relays 8 MB of such lines from memory to /dev/null (with hiding off, "
                     "and with it on and no disclaimer in sight), `BM_relay_record` the same for lines that "
                     "begin as a registry's record does (\"Registrar:\", \"Tech Name:\", \"The ...\"), whose "
                     "first bytes are those of many disclaimers; the -H ratios pair the runs with and "
                     "without hiding repetition by repetition. `BM_choose_server` classifies 24 objects of "
                     "every kind (domains, IPv4 and IPv6 addresses and networks, AS numbers, handles), with "
                     "and without `normalize_domain` first. `BM_filter_*` runs the terminal filter alone over "
                     "100 MB in 64 KB pieces (record lines, record lines with ISO-8859-1 names, random bytes); "
                     "`converting`: lines that are not UTF-8 converted, as on a Linux terminal.\n")
        print("written: bench/latest.md")
    if missed:
        print("targets missed: " + "; ".join(missed))


if __name__ == "__main__":
    main()
