"""Mutation check: plants each fault of faults.py in a copy of the tree,
builds it and runs the whole suite, and reports which test caught it.

Several workers run side by side, each with its own copy of the tree and
its own release build directory under build/mutants/; both are kept between
runs, so that only the changed files are compiled again. A fault whose
original no longer occurs exactly once where its row says (locate.py) is
reported as stale, never skipped in silence. Exit status 0 only when every
fault was caught (or carries a reason why it cannot be) and none is stale
or fails to build.
"""

from __future__ import annotations

import argparse
import fcntl
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faults import FAULTS, Fault  # noqa: E402
from locate import Place, locate  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_SECONDS = 900     # one build, the first full one included
SUITE_SECONDS = 600     # one run of the suite, however it hangs
TEST_SECONDS = 120      # one CTest test
ROW_SECONDS = "20"      # one run of the program in an end-to-end row

print_lock = threading.Lock()


def say(text: str) -> None:
    with print_lock:
        print(text, flush=True)


@dataclass
class Outcome:
    fault: Fault
    verdict: str                     # caught, survived, explained, stale, unbuilt, intermittent
    tests: list[str] = field(default_factory=list)
    seconds: float = 0.0
    detail: str = ""


def tree_files() -> list[str]:
    """The files of the tree as a fresh clone would have them, plus local
    changes not yet committed (so that a fault can be tried before it is)."""
    if os.path.isdir(os.path.join(ROOT, ".git")) or os.path.isfile(os.path.join(ROOT, ".git")):
        out = subprocess.run(["git", "-C", ROOT, "ls-files", "-co", "--exclude-standard", "-z"],
                             capture_output=True, check=True).stdout
        return [f for f in out.decode().split("\0") if f and os.path.isfile(os.path.join(ROOT, f))]
    files = []
    for d, dirs, names in os.walk(ROOT):
        dirs[:] = [x for x in dirs if os.path.relpath(os.path.join(d, x), ROOT) != "build" and x != ".git"]
        files += [os.path.relpath(os.path.join(d, n), ROOT) for n in names]
    return files


def sync_tree(files: list[str], dest: str) -> None:
    """Makes dest hold exactly these files; unchanged ones keep their times,
    so that the build there stays incremental, and changed ones are newer
    than anything built there."""
    wanted = set(files)
    for f in files:
        src, dst = os.path.join(ROOT, f), os.path.join(dest, f)
        with open(src, "rb") as a:
            data = a.read()
        if os.path.isfile(dst):
            with open(dst, "rb") as b:
                if b.read() == data:
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        # A changed file is stamped now, not with its time in the tree: a
        # file merged there while a check was building would else look
        # older than the objects built since, and be left uncompiled.
        shutil.copy(src, dst)
    for d, _, names in os.walk(dest):
        for n in names:
            rel = os.path.relpath(os.path.join(d, n), dest)
            if rel not in wanted and "__pycache__" not in rel:
                os.remove(os.path.join(d, n))


def find(f: Fault, root: str = ROOT) -> Place | str:
    """Where the fault goes in the tree at root, or why it no longer applies."""
    return locate(root, f.file, f.original, f.within)


def stale_reason(f: Fault) -> str:
    place = find(f)
    return place if isinstance(place, str) else ""


def moved_to(f: Fault) -> str:
    """The file that now holds the fault's function, when not the one named."""
    place = find(f)
    return place.file if isinstance(place, Place) and place.file != f.file else ""


def cmake_regex(name: str) -> str:
    return re.sub(r"([][^$.()*+?|\\])", r"\\\1", name)


class Worker:
    def __init__(self, index: int, jobs: int):
        self.dir = os.path.join(ROOT, "build", "mutants", f"w{index}")
        self.tree = os.path.join(self.dir, "tree")
        self.build = os.path.join(self.dir, "build")
        self.jobs = jobs
        self.env = dict(os.environ, WHOIS_E2E_TIMEOUT=ROW_SECONDS)

    def prepare(self, files: list[str]) -> None:
        sync_tree(files, self.tree)
        if not os.path.isfile(os.path.join(self.build, "CMakeCache.txt")):
            subprocess.run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=Release"], check=True, capture_output=True)
        if (why := self.compile()) is not None:
            raise SystemExit(f"The unchanged tree does not build in {self.build}: {why}")

    def compile(self) -> str | None:
        """Builds; None when it worked, else the end of the compiler's words."""
        try:
            r = subprocess.run(["cmake", "--build", self.build, "-j", str(self.jobs)],
                               capture_output=True, timeout=BUILD_SECONDS)
        except subprocess.TimeoutExpired:
            return "the build ran out of time"
        if r.returncode == 0:
            return None
        errors = [line for line in r.stdout.decode(errors="replace").splitlines() if "error:" in line]
        return (errors or ["the build failed"])[0][-300:]

    def suite(self, only: list[str] | None = None) -> tuple[list[str], bool]:
        """Runs the suite (or only the named tests). Returns the failed tests,
        with the end-to-end rows that failed in each, and whether it ran out
        of time."""
        cmd = ["ctest", "--test-dir", self.build, "-j", str(self.jobs), "--timeout", str(TEST_SECONDS),
               "--output-on-failure"]
        if only:
            cmd += ["-R", "^(" + "|".join(cmake_regex(t) for t in only) + ")$"]
        try:
            r = subprocess.run(cmd, capture_output=True, timeout=SUITE_SECONDS, env=self.env)
        except subprocess.TimeoutExpired:
            return ["(the suite ran out of time)"], True
        return failures(r.stdout.decode(errors="replace")), False

    def plant(self, f: Fault) -> Outcome:
        start = time.monotonic()
        place = find(f, self.tree)
        if isinstance(place, str):
            return Outcome(f, "stale", detail=f"the copy differs from the tree: {place}")
        path = os.path.join(self.tree, place.file)
        with open(path, encoding="utf-8") as fh:
            original = fh.read()
        try:
            with open(path, "w", encoding="utf-8") as out:
                out.write(original[:place.start] + f.replacement + original[place.end:])
            if (why := self.compile()) is not None:
                return Outcome(f, "unbuilt", seconds=time.monotonic() - start, detail=why)
            failed, timed_out = self.suite()
            if failed and not timed_out:
                # A failure must repeat: a loaded machine can fail a timing row.
                again, timed_out = self.suite(sorted({t.split(" ")[0] for t in failed}))
                if not again:
                    return Outcome(f, "intermittent", failed, time.monotonic() - start)
                failed = again
        finally:
            with open(path, "w", encoding="utf-8") as out:
                out.write(original)
        verdict = "caught" if failed else ("explained" if f.same else "survived")
        return Outcome(f, verdict, failed, time.monotonic() - start)


def failures(log: str) -> list[str]:
    """Failed CTest tests from its output; an end-to-end suite gets the rows
    that failed in it, as "suite (Rows.test_x, ...)"."""
    failed = re.findall(r"^\s*\d+ - (\S+) \(", log.split("The following tests FAILED:")[-1], re.M) \
        if "The following tests FAILED:" in log else []
    rows: dict[str, list[str]] = {}
    current = ""
    for line in log.splitlines():
        m = re.match(r"\s*\d+/\d+ Test\s+#\d+: (\S+)", line)
        if m:
            current = m.group(1)
            continue
        m = re.match(r"(?:FAIL|ERROR): \S+ \(\S*?\.?(\w+\.\w+)\)", line)
        if m and current:
            rows.setdefault(current, []).append(m.group(1))

    def named(t: str) -> str:
        names = list(dict.fromkeys(rows.get(t, [])))  # subtests repeat a name
        if not names:
            return t
        more = f", {len(names) - 3} more" if len(names) > 3 else ""
        return f"{t} ({', '.join(names[:3])}{more})"

    return [named(t) for t in failed]


def label(f: Fault) -> str:
    return f"{f.file}: {f.why}"


def report(outcomes: list[Outcome], seconds: float) -> str:
    by = {v: [o for o in outcomes if o.verdict == v]
          for v in ("caught", "survived", "explained", "intermittent", "unbuilt", "stale")}
    planted = len(outcomes) - len(by["stale"]) - len(by["unbuilt"])
    lines = [f"Caught {len(by['caught'])} of {planted} faults planted "
             f"({len(by['explained'])} explained, {len(by['survived'])} survived); "
             f"wall time {seconds / 60:.1f} min."]
    for o in by["caught"]:
        lines.append(f"  caught     {label(o.fault)}\n             by {'; '.join(o.tests)}")
    for o in by["explained"]:
        lines.append(f"  explained  {label(o.fault)}\n             {o.fault.same}")
    for o in by["intermittent"]:
        lines.append(f"  FLAKY      {label(o.fault)}\n             failed once, passed again: {'; '.join(o.tests)}")
    for o in by["survived"]:
        lines.append(f"  SURVIVED   {label(o.fault)}")
    for o in by["unbuilt"]:
        lines.append(f"  NO BUILD   {label(o.fault)}: the fault does not compile; fix its row\n             {o.detail}")
    for o in by["stale"]:
        lines.append(f"  STALE      {label(o.fault)}: {o.detail}; update its row")
    return "\n".join(lines)


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("-j", "--workers", type=int, default=3, help="faults tried side by side (default 3)")
    p.add_argument("-k", "--match", action="append", default=[],
                   help="only faults whose file, function or reason holds this text (may be repeated)")
    p.add_argument("--list", action="store_true", help="list the faults and whether each still applies")
    args = p.parse_args()

    faults = [f for f in FAULTS if not args.match or any(m in f.file or m in f.within or m in f.why
                                                         for m in args.match)]
    if args.list:
        for f in faults:
            stale, moved = stale_reason(f), moved_to(f)
            note = f"STALE {stale}: " if stale else f"MOVED to {moved}: " if moved else ""
            print(f"{note}{label(f)}")
        return 0
    os.makedirs(os.path.join(ROOT, "build", "mutants"), exist_ok=True)
    lock = open(os.path.join(ROOT, "build", "mutants", "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        print("Another mutation check is running in this tree.", file=sys.stderr)
        return 2
    started = time.monotonic()
    outcomes = [Outcome(f, "stale", detail=stale_reason(f)) for f in faults if stale_reason(f)]
    live = [f for f in faults if not stale_reason(f)]
    if not live:
        say(report(outcomes, 0) if outcomes else "No fault matches.")
        return 1 if outcomes else 0
    workers = [Worker(i, max(1, (os.cpu_count() or 4) // (2 * args.workers)) + 1)
               for i in range(max(1, min(args.workers, len(live))))]

    files = tree_files()
    say(f"Preparing {len(workers)} copies of the tree under build/mutants/ ...")
    with ThreadPoolExecutor(len(workers)) as pool:
        for prepared in [pool.submit(w.prepare, files) for w in workers]:
            prepared.result()
    failed, _ = workers[0].suite()
    if failed:
        say("The suite fails on the unchanged tree: " + "; ".join(failed))
        return 2

    free = list(workers)
    free_lock = threading.Lock()

    def run(f: Fault) -> Outcome:
        with free_lock:
            w = free.pop()
        try:
            o = w.plant(f)
        finally:
            with free_lock:
                free.append(w)
        say(f"{o.verdict:12} {o.seconds:5.0f} s  {label(f)}")
        return o

    with ThreadPoolExecutor(len(workers)) as pool:
        outcomes += list(pool.map(run, live))
    text = report(outcomes, time.monotonic() - started)
    with open(os.path.join(ROOT, "build", "mutants", "report.txt"), "w", encoding="utf-8") as out:
        out.write(text + "\n")
    say("\n" + text)
    bad = [o for o in outcomes if o.verdict not in ("caught", "explained")]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
