"""End-to-end harness: scripted WHOIS servers and the real binary.

A test file builds a list of `Case` rows and hands them to `main`.
Each row names the servers it needs, what each one answers and how, the
command-line arguments, the environment, and what must come out: the exact
query bytes every server received, standard output, standard error and the
exit status.

Servers
    `Serve(reply=b"...")` answers every connection with `reply` (bytes, or a
    callable that takes the query and returns bytes or an iterable of byte
    chunks). `chunk`/`delay` send it in pieces with a pause between them;
    `mode` is "send" (then close), "reset" (send, then reset the connection),
    "silent" (never answer, hold the connection open), "close" (close at
    once without answering) or "unanswered" (a full accept queue: connection
    attempts get no answer at all, as from an address that drops packets).

Placeholders
    In arguments, replies and expected output, "{port:NAME}" stands for the
    port of server NAME and "{host:NAME}" for its address.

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
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import threading
import time
import types
import unittest
from typing import Callable, Iterable, Union

Reply = Union[bytes, Callable[[bytes], Union[bytes, Iterable[bytes]]]]

# Bounds that keep a broken test from hanging the suite.
ACCEPT_LIMIT = 32          # connections one server takes before it stops
QUERY_READ_SECONDS = 5.0   # longest wait for a query line
RUN_SECONDS = float(os.environ.get("WHOIS_E2E_TIMEOUT", "60"))


@dataclasses.dataclass
class Serve:
    reply: Reply = b""
    mode: str = "send"
    chunk: int = 0          # 0: send in one piece
    delay: float = 0.0      # pause between pieces, seconds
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
    stderr: bytes | re.Pattern | None = None  # a pattern must match the whole text
    status: int = 0
    netns: bool = False
    stdout_check: Callable[[bytes], bool] | None = None  # for output too big to spell out
    hosts: dict[str, list[str]] = dataclasses.field(default_factory=dict)  # namespace mode: more names
    max_seconds: float | None = None  # the run must end sooner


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
            for piece in pieces:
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
        return s.getsockname()[1]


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
    with open(HOSTS_FILE, "r+" if os.path.exists(HOSTS_FILE) else "w") as f:
        f.seek(0)
        f.truncate()
        f.write("127.0.0.1 localhost\n")
        for name, addrs in names.items():
            for addr in addrs:
                f.write(f"{addr} {name}\n")


# ---- Running cases ---------------------------------------------------------

def whois_command() -> list[str]:
    cmd = os.environ.get("WHOIS_CMD")
    if not cmd:
        raise SystemExit("no command under test: pass --whois CMD or set WHOIS_CMD")
    return shlex.split(cmd)


def under_wine() -> bool:
    """True when the command under test is the Windows program under Wine.
    Also usable while the rows are built, before main() has read --whois."""
    return "wine" in os.environ.get("WHOIS_CMD", "") + " " + " ".join(sys.argv[1:])


def _fill(text, servers: dict[str, Server]):
    if text is None:
        return None
    as_bytes = isinstance(text, (bytes, bytearray))
    s = text.decode("latin-1") if as_bytes else text

    def sub(m: re.Match) -> str:
        srv = servers[m.group(2)]
        return str(srv.port) if m.group(1) == "port" else srv.address

    s = re.sub(r"\{(port|host):([^}]+)\}", sub, s)
    return s.encode("latin-1") if as_bytes else s


def base_env(extra: dict[str, str]) -> dict[str, str]:
    env = {k: v for k, v in os.environ.items()
           if k not in ("WHOIS_HIDE", "WHOIS_SERVER", "LANG", "WHOIS_RDAP", "WHOIS_RDAP_BOOTSTRAP")}
    env.update(extra)
    return env


def run_whois(args: list[str], env: dict[str, str] | None = None, timeout: float = RUN_SECONDS):
    proc = subprocess.run(whois_command() + args, env=base_env(env or {}),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return proc.stdout, proc.stderr, proc.returncode


def start_servers(case: Case) -> dict[str, Server]:
    servers: dict[str, Server] = {}
    if case.netns:
        setup_namespace()
        names = {}
        for i, (name, behaviour) in enumerate(case.servers.items()):
            addr = behaviour.address or f"127.0.1.{i + 1}"
            servers[name] = Server(behaviour, addr, behaviour.port)
            names[name] = [addr]
        for name, addrs in case.hosts.items():
            names[name] = [_fill(a, servers) for a in addrs]
        write_hosts(names)
    else:
        for name, behaviour in case.servers.items():
            servers[name] = Server(behaviour)
    # Placeholders in replies refer to other servers' ports.
    for srv in servers.values():
        reply = srv.behaviour.reply
        if isinstance(reply, bytes) and b"{" in reply:
            srv.behaviour = dataclasses.replace(srv.behaviour, reply=_fill(reply, servers))
    return servers


def check_case(test: unittest.TestCase, case: Case) -> None:
    if case.netns and not in_namespace():
        test.skipTest("needs the private namespace")
    servers = start_servers(case)
    try:
        args = [_fill(a, servers) for a in case.args]
        started = time.monotonic()
        out, err, status = run_whois(args, case.env)
        took = time.monotonic() - started
    finally:
        for srv in servers.values():
            srv.stop()
    ctx = f"\nstdout: {out[:2000]!r}\nstderr: {err[:2000]!r}"
    if case.stdout is not None:
        test.assertEqual(_fill(case.stdout, servers), out, ctx)
    if case.stdout_check is not None:
        test.assertTrue(case.stdout_check(out), ctx)
    if isinstance(case.stderr, re.Pattern):
        test.assertRegex(err, re.compile(_fill(case.stderr.pattern, servers) + rb"\Z", re.S), ctx)
    elif case.stderr is not None:
        test.assertEqual(_fill(case.stderr, servers), err, ctx)
    test.assertEqual(case.status, status, ctx)
    if case.max_seconds is not None:
        test.assertLess(took, case.max_seconds, ctx)
    if case.queries is not None:
        for name, expected in case.queries.items():
            test.assertEqual([_fill(q, servers) for q in expected], servers[name].queries,
                             f"queries at {name}{ctx}")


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
    asked, and runs the rows (as the class Rows) and every TestCase class the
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
    suite = types.ModuleType("suite")
    for name, value in vars(sys.modules["__main__"]).items():
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            setattr(suite, name, value)
    suite.Rows = make_suite(cases)
    unittest.main(module=suite, argv=[sys.argv[0]] + rest)
