"""End-to-end harness: scripted WHOIS servers and the real binary.

A test file builds a list of `Case` rows and hands them to `main`.
Each row names the servers it needs, what each one answers and how, the
command-line arguments, the environment, and what must come out: the exact
query bytes every server received, standard output, standard error and the
exit status.

Servers
    `Serve(reply=b"...")` answers every connection with `reply` (bytes, or a
    callable that takes the query and returns bytes or an iterable of byte
    chunks). `chunk`/`delay` send it in pieces with a pause between them,
    after the first `burst` bytes, which go at once;
    `mode` is "send" (then close), "reset" (send, then reset the connection),
    "silent" (never answer, hold the connection open), "close" (close at
    once without answering) or "unanswered" (a full accept queue: connection
    attempts get no answer at all, as from an address that drops packets).

HTTP server
    `Case.http` gives the row a scripted HTTP server (`http_server.py`):
    path -> `http_server.Reply`, `{}` for one that answers 404 to all. The
    program then gets its bootstrap base URL in WHOIS_RDAP_BOOTSTRAP and a
    fresh, empty XDG_CACHE_HOME (a row's `env` may set either), and
    `Case.requests` lists the paths it must ask for, in order (bootstrap
    files as "/boot/NAME"). Bootstrap files must be asked for as JSON or
    RDAP, every other path as RDAP.

Placeholders
    In arguments, the environment, replies and expected output,
    "{port:NAME}" stands for the port of server NAME and "{host:NAME}" for
    its address; with an HTTP server, "{http}" for its origin
    ("http://127.0.0.1:PORT"), "{HTTP}" for the same with its scheme in
    capitals, and "{http}/boot/" for its bootstrap base URL.

Terminals
    `Case.terminals` names the streams ("out", "err") that are each a
    pseudo-terminal of their own; the others are pipes. What the program
    writes there is compared byte for byte. Such rows are skipped under
    Wine, whose console tests/console/screen_check.py checks on a screen.

Namespace mode
    Rows with `netns=True` run inside a private network and mount namespace
    (`unshare -nm` as root, `unshare -rnm` otherwise). There every server
    listens on port 43 (or its `Serve.port`) of its own loopback address (or
    its `Serve.address`, "::1" say), and a generated hosts file, bind-mounted
    over /etc/hosts, maps the server's name (a host name the program has built
    in, say) to that address. Server names in such rows are host names.
    `Case.hosts` adds names of its own, each with its addresses in order
    ("{host:NAME}" allowed), for names with several addresses.

The command under test comes from `--whois CMD` (split on blanks, so
"wine build/windows/whois.exe" works) or the WHOIS_CMD variable.
"""

from __future__ import annotations

import argparse
import dataclasses
import os
import pty
import re
import select
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty
import types
import unittest
from typing import AnyStr, Callable, Iterable, Union

import http_server
from http_server import HttpServer

Answer = Union[bytes, Callable[[bytes], Union[bytes, Iterable[bytes]]]]

# Bounds that keep a broken test from hanging the suite.
ACCEPT_LIMIT = 32          # connections one server takes before it stops
QUERY_READ_SECONDS = 5.0   # longest wait for a query line
RUN_SECONDS = float(os.environ.get("WHOIS_E2E_TIMEOUT", "60"))


@dataclasses.dataclass
class Serve:
    reply: Answer = b""
    mode: str = "send"
    chunk: int = 0          # 0: send in one piece
    delay: float = 0.0      # pause between pieces, seconds
    burst: int = 0          # the first bytes of the answer, sent at once before the pieces
    hold: float = 10.0      # how long "silent" keeps the connection open
    port: int = 43          # namespace mode: the port to listen on
    address: str = ""       # namespace mode: the address to listen on ("::1" for IPv6)


@dataclasses.dataclass
class Case:
    name: str
    args: list[str]
    servers: dict[str, Serve] = dataclasses.field(default_factory=dict)
    env: dict[str, str] = dataclasses.field(default_factory=dict)
    queries: dict[str, list[bytes]] | None = None  # server -> queries received, in order
    stdout: bytes | None = None
    stderr: bytes | re.Pattern[bytes] | None = None  # a pattern must match the whole text
    status: int = 0
    netns: bool = False
    stdout_check: Callable[[bytes], bool] | None = None  # for output too big to spell out
    hosts: dict[str, list[str]] = dataclasses.field(default_factory=dict)  # namespace mode: more names
    max_seconds: float | None = None  # the run must end sooner
    http: dict[str, http_server.Reply] | None = None  # an HTTP server: path -> Reply
    requests: list[str] | None = None  # paths the HTTP server was asked for, in order
    terminals: tuple[str, ...] = ()  # streams ("out", "err") that are terminals; the others are pipes


class Server:
    """One scripted WHOIS server in a background thread."""

    def __init__(self, behaviour: Serve, address: str = "127.0.0.1", port: int = 0):
        self.behaviour = behaviour
        self.queries: list[bytes] = []
        family = socket.AF_INET6 if ":" in address else socket.AF_INET
        self._sock = socket.socket(family, socket.SOCK_STREAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind((address, port))
        self._sock.listen(0 if behaviour.mode == "unanswered" else 16)
        self._sock.settimeout(0.2)
        self.address: str
        self.port: int
        self.address, self.port = self._sock.getsockname()[:2]
        self._stop = threading.Event()
        self._threads: list[threading.Thread] = []
        self._lock = threading.Lock()
        self._fillers: list[socket.socket] = []
        self._accepter: threading.Thread | None = None
        if behaviour.mode == "unanswered":
            self._fill_queue()
            return
        self._accepter = threading.Thread(target=self._accept_loop, daemon=True)
        self._accepter.start()

    def _fill_queue(self) -> None:
        """Fills the accept queue with connections that are never accepted."""
        for _ in range(3):
            c = socket.socket(self._sock.family, socket.SOCK_STREAM)
            c.setblocking(False)
            try:
                c.connect((self.address, self.port))
            except BlockingIOError:
                pass
            self._fillers.append(c)
        time.sleep(0.1)

    def _accept_loop(self) -> None:
        accepted = 0
        while not self._stop.is_set() and accepted < ACCEPT_LIMIT:
            try:
                conn, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            accepted += 1
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            self._threads.append(t)
            t.start()

    def _read_query(self, conn: socket.socket) -> bytes:
        data = b""
        conn.settimeout(QUERY_READ_SECONDS)
        try:
            while b"\n" not in data and len(data) < 65536:
                got = conn.recv(4096)
                if not got:
                    break
                data += got
        except OSError:
            pass
        return data

    def _serve(self, conn: socket.socket) -> None:
        behaviour = self.behaviour
        try:
            query = self._read_query(conn)
            if behaviour.mode == "close":
                return  # taken first: a close with the query unread is a reset
            with self._lock:
                self.queries.append(query)
            if behaviour.mode == "silent":
                self._stop.wait(behaviour.hold)
                return
            reply = behaviour.reply(query) if callable(behaviour.reply) else behaviour.reply
            pieces = [reply] if isinstance(reply, (bytes, bytearray)) else reply
            conn.settimeout(RUN_SECONDS)
            burst = behaviour.burst
            for piece in pieces:
                if burst:
                    conn.sendall(piece[:burst])
                    piece, burst = piece[burst:], max(0, burst - len(piece))
                step = behaviour.chunk or len(piece) or 1
                for i in range(0, len(piece), step):
                    conn.sendall(piece[i:i + step])
                    if behaviour.delay:
                        time.sleep(behaviour.delay)
            if behaviour.mode == "reset":
                time.sleep(0.1)  # let the data leave before the reset
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
            else:
                conn.shutdown(socket.SHUT_WR)
                conn.settimeout(1.0)
                try:  # wait for the client to close, so nothing is cut short
                    while conn.recv(4096):
                        pass
                except OSError:
                    pass
        except OSError:
            pass
        finally:
            conn.close()

    def stop(self) -> None:
        self._stop.set()
        self._sock.close()
        for c in self._fillers:
            c.close()
        if self._accepter is not None:
            self._accepter.join(2)
        for t in self._threads:
            t.join(2)


def free_port() -> int:
    """A loopback port where nothing listens (bound, then released)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port: int = s.getsockname()[1]
        return port


# ---- Namespace mode --------------------------------------------------------

HOSTS_FILE: str | None = None


def in_namespace() -> bool:
    return os.environ.get("WHOIS_E2E_NETNS") == "1"


def enter_namespace() -> None:
    """Re-runs this process inside a private network and mount namespace."""
    if in_namespace():
        return
    unshare = ["unshare", "-nm"] if os.geteuid() == 0 else ["unshare", "-rnm"]
    env = dict(os.environ, WHOIS_E2E_NETNS="1")
    os.execvpe(unshare[0], unshare + [sys.executable] + sys.argv, env)


def setup_namespace() -> None:
    """Inside the namespace: loopback up, and our own /etc/hosts."""
    global HOSTS_FILE
    if HOSTS_FILE is not None:
        return
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    fd, HOSTS_FILE = tempfile.mkstemp(prefix="whois-e2e-hosts-")
    os.close(fd)
    write_hosts({})
    subprocess.run(["mount", "--bind", HOSTS_FILE, "/etc/hosts"], check=True)


def write_hosts(names: dict[str, list[str]]) -> None:
    # Rewritten in place: the bind mount follows the file's inode.
    assert HOSTS_FILE is not None, "setup_namespace() first"
    with open(HOSTS_FILE, "r+" if os.path.exists(HOSTS_FILE) else "w") as f:
        f.seek(0)
        f.truncate()
        f.write("127.0.0.1 localhost\n")
        for name, addrs in names.items():
            for addr in addrs:
                f.write(f"{addr} {name}\n")


# ---- The program under test ------------------------------------------------

def whois_command() -> list[str]:
    cmd = os.environ.get("WHOIS_CMD")
    if not cmd:
        raise SystemExit("no command under test: pass --whois CMD or set WHOIS_CMD")
    return shlex.split(cmd)


def under_wine() -> bool:
    """True when the command under test is the Windows program under Wine.
    Also usable while the rows are built, before main() has read --whois."""
    return "wine" in os.environ.get("WHOIS_CMD", "") + " " + " ".join(sys.argv[1:])


def _fill(text: AnyStr, servers: dict[str, Server], http: HttpServer | None = None) -> AnyStr:
    if http is not None:
        text = http.fill(text)

    def sub(m: re.Match[str]) -> str:
        srv = servers[m.group(2)]
        return str(srv.port) if m.group(1) == "port" else srv.address

    placeholder = r"\{(port|host):([^}]+)\}"
    if isinstance(text, str):
        return re.sub(placeholder, sub, text)
    return re.sub(placeholder, sub, text.decode("latin-1")).encode("latin-1")


# The caller's variables that would change what the program does; a proxy
# would stand between it and the scripted HTTP servers.
UNSET = ("WHOIS_HIDE", "WHOIS_SERVER", "LANG", "WHOIS_RDAP", "WHOIS_RDAP_BOOTSTRAP",
         "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY")


def base_env(extra: dict[str, str]) -> dict[str, str]:
    env = {k: v for k, v in os.environ.items() if k not in UNSET}
    env.update(extra)
    return env


def run_whois(args: list[str], env: dict[str, str] | None = None,
              timeout: float = RUN_SECONDS) -> tuple[bytes, bytes, int]:
    proc = subprocess.run(whois_command() + args, env=base_env(env or {}),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return proc.stdout, proc.stderr, proc.returncode


# ---- Terminals -------------------------------------------------------------

OUT, ERR = "out", "err"


def read_all(fds: dict[str, int], seconds: float) -> dict[str, bytes]:
    """Everything written to each descriptor until all have ended; a
    terminal whose other side has closed reports an error instead of EOF."""
    got = {k: b"" for k in fds}
    open_fds = dict(fds)
    deadline = time.monotonic() + seconds
    while open_fds and time.monotonic() < deadline:
        ready, _, _ = select.select(list(open_fds.values()), [], [], 0.2)
        for name in [k for k, fd in open_fds.items() if fd in ready]:
            try:
                data = os.read(open_fds[name], 65536)
            except OSError:
                data = b""
            if data:
                got[name] += data
            else:
                del open_fds[name]
    return got


def run_on_terminals(args: list[str], env: dict[str, str], terminals: tuple[str, ...]) -> tuple[bytes, bytes, int]:
    """Runs the program with the named streams on terminals of their own
    (raw, so that what it writes arrives unchanged) and the others on pipes."""
    ours, theirs = {}, {}
    for name in (OUT, ERR):
        if name in terminals:
            ours[name], theirs[name] = pty.openpty()
            tty.setraw(theirs[name])
        else:
            ours[name], theirs[name] = os.pipe()
    try:
        proc = subprocess.Popen(whois_command() + args, env=base_env(env),
                                stdin=subprocess.DEVNULL, stdout=theirs[OUT], stderr=theirs[ERR])
    finally:
        for fd in theirs.values():
            os.close(fd)
    try:
        got = read_all(ours, RUN_SECONDS)
        status = proc.wait(timeout=RUN_SECONDS)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for fd in ours.values():
            os.close(fd)
    return got[OUT], got[ERR], status


# ---- Running cases ---------------------------------------------------------

def start_servers(case: Case, http: HttpServer | None = None) -> dict[str, Server]:
    servers: dict[str, Server] = {}
    if case.netns:
        setup_namespace()
        names = {}
        for i, (name, behaviour) in enumerate(case.servers.items()):
            addr = behaviour.address or f"127.0.1.{i + 1}"
            servers[name] = Server(behaviour, addr, behaviour.port)
            names[name] = [addr]
        for name, addrs in case.hosts.items():
            names[name] = [_fill(a, servers, http) for a in addrs]
        write_hosts(names)
    else:
        for name, behaviour in case.servers.items():
            servers[name] = Server(behaviour)
    # Placeholders in replies refer to other servers' ports.
    for srv in servers.values():
        reply = srv.behaviour.reply
        if isinstance(reply, bytes) and b"{" in reply:
            srv.behaviour = dataclasses.replace(srv.behaviour, reply=_fill(reply, servers, http))
    return servers


class Scene:
    """What one row runs against: its port-43 servers, its HTTP server and,
    with that, a cache folder of its own. Placeholders refer to them."""

    def __init__(self, case: Case):
        self.case = case
        self.servers: dict[str, Server] = {}
        self.http = HttpServer(case.http) if case.http is not None else None
        self.cache = tempfile.mkdtemp(prefix="whois-e2e-cache-") if self.http else ""
        try:
            self.servers = start_servers(case, self.http)
        except BaseException:
            self.stop()
            raise

    def fill(self, text: AnyStr) -> AnyStr:
        return _fill(text, self.servers, self.http)

    def env(self) -> dict[str, str]:
        """The row's environment, after what an HTTP server brings."""
        env = {"WHOIS_RDAP_BOOTSTRAP": self.http.boot, "XDG_CACHE_HOME": self.cache} if self.http else {}
        env.update({k: self.fill(v) for k, v in self.case.env.items()})
        return env

    def stop(self) -> None:
        for srv in self.servers.values():
            srv.stop()
        if self.http:
            self.http.stop()
            shutil.rmtree(self.cache, ignore_errors=True)


def check_case(test: unittest.TestCase, case: Case) -> None:
    if case.netns and not in_namespace():
        test.skipTest("needs the private namespace")
    if case.terminals and under_wine():
        test.skipTest("the console is checked on a screen by tests/console/screen_check.py")
    scene = Scene(case)
    try:
        args = [scene.fill(a) for a in case.args]
        started = time.monotonic()
        if case.terminals:
            out, err, status = run_on_terminals(args, scene.env(), case.terminals)
        else:
            out, err, status = run_whois(args, scene.env())
        took = time.monotonic() - started
    finally:
        scene.stop()
    check_results(test, case, scene, (out, err, status), took)


def check_results(test: unittest.TestCase, case: Case, scene: Scene, result: tuple[bytes, bytes, int],
                  took: float) -> None:
    out, err, status = result
    ctx = f"\nstdout: {out[:2000]!r}\nstderr: {err[:2000]!r}"
    if scene.http:
        ctx += f"\nrequests: {scene.http.requests}"
    if case.stdout is not None:
        test.assertEqual(scene.fill(case.stdout), out, ctx)
    if case.stdout_check is not None:
        test.assertTrue(case.stdout_check(out), ctx)
    if isinstance(case.stderr, re.Pattern):
        test.assertRegex(err, re.compile(scene.fill(case.stderr.pattern) + rb"\Z", re.S), ctx)
    elif case.stderr is not None:
        test.assertEqual(scene.fill(case.stderr), err, ctx)
    test.assertEqual(case.status, status, ctx)
    if case.max_seconds is not None:
        test.assertLess(took, case.max_seconds, ctx)
    if case.queries is not None:
        for name, expected in case.queries.items():
            test.assertEqual([scene.fill(q) for q in expected], scene.servers[name].queries,
                             f"queries at {name}{ctx}")
    if case.requests is not None:
        assert scene.http is not None, f"{case.name}: requests without http"
        test.assertEqual(case.requests, scene.http.paths(), ctx)
    for path, accept in scene.http.requests if scene.http else []:
        test.assertIn(accept, http_server.accepted_types(path), path)


def make_suite(cases: list[Case]) -> type[unittest.TestCase]:
    """A TestCase class with one test method per row."""
    names = set()

    class Rows(unittest.TestCase):
        maxDiff = 4000

    Rows.__qualname__ = "Rows"  # so that runs and reports name it plainly

    for case in cases:
        method = "test_" + re.sub(r"\W+", "_", case.name).strip("_")
        assert method not in names, f"duplicate case name {case.name}"
        names.add(method)
        setattr(Rows, method, lambda self, c=case: check_case(self, c))
    return Rows


def main(cases: list[Case], netns: bool = False) -> None:
    """Entry point of a test file: takes --whois, enters the namespace when
    asked (and sets it up), and runs the rows (as the class Rows) and every TestCase class the
    file defines. Every other argument goes to the unittest runner, so one
    row or one class runs by name ("Rows.test_x", "-k x", "-v", "-f")."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--whois", help="command under test")
    opts, rest = parser.parse_known_args()
    if opts.whois:
        os.environ["WHOIS_CMD"] = opts.whois
    whois_command()
    if netns:
        enter_namespace()
        setup_namespace()  # loopback up for the TestCase classes too
    suite = types.ModuleType("suite")
    for name, value in vars(sys.modules["__main__"]).items():
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            setattr(suite, name, value)
    setattr(suite, "Rows", make_suite(cases))
    unittest.main(module=suite, argv=[sys.argv[0]] + rest)
