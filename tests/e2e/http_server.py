"""A scripted HTTP/1.1 server for RDAP lookups, and the answers it sends.

`HttpServer(routes)` listens on a free port of 127.0.0.1 and answers each
request (one per connection) with the `Reply` its path maps to, or a 404.
In bodies and headers "{http}" stands for its own origin, "{HTTP}" for the
origin with its scheme in capitals, and "{http}/boot/" for the bootstrap
base URL, which `boot` gives. `requests` holds every (path, Accept header)
asked, bootstrap paths written as "/boot/...".

`rdap`, `bootstrap`, `link` and `redirect` build the replies rows need.
"""

from __future__ import annotations

import dataclasses
import json
import secrets
import socket
import ssl
import threading
import time
from typing import Any, AnyStr

ACCEPT_LIMIT = 32  # connections one server takes before it stops
RUN_TOKEN = secrets.token_hex(6)
RDAP_TYPE = "application/rdap+json"
REASONS = {200: "OK", 302: "Found", 400: "Bad Request", 404: "Not Found", 429: "Too Many Requests",
           500: "Internal Server Error", 503: "Service Unavailable"}


@dataclasses.dataclass
class Reply:
    body: bytes | str = b""
    status: int = 200
    reason: str = ""
    headers: dict[str, str] = dataclasses.field(default_factory=dict)
    length: int | None = None  # Content-Length to announce, when not the body's
    chunk: int = 0  # send the whole response in pieces of this size...
    delay: float = 0.0  # ...this many seconds apart
    burst: int = 0  # ...after the head and this many bytes of the body, sent at once


def rdap(obj: dict[str, Any], headers: dict[str, str] | None = None, **kw: Any) -> Reply:
    """An RDAP answer: the object as JSON, with the RDAP media type."""
    return Reply(json.dumps(obj).encode(), headers={"Content-Type": RDAP_TYPE} | (headers or {}), **kw)


def bootstrap(*services: list[list[str]]) -> Reply:
    """A bootstrap file: services as (keys, urls) pairs, cacheable for an hour."""
    return Reply(json.dumps({"version": "1.0", "publication": "2026-01-01T00:00:00Z",
                             "services": [list(s) for s in services]}).encode(),
                 headers={"Content-Type": "application/json", "Cache-Control": "max-age=3600"})


def link(rel: str, href: str) -> dict[str, str]:
    """An RDAP link object."""
    return {"rel": rel, "href": href, "type": RDAP_TYPE, "value": href}


def redirect(to: str) -> Reply:
    """A 302 to `to`."""
    return Reply(status=302, headers={"Location": to})


def accepted_types(path: str) -> tuple[str, ...]:
    """What the program may ask for: bootstrap files as JSON, answers as RDAP."""
    return ("application/json", RDAP_TYPE) if path.startswith("/boot/") else (RDAP_TYPE,)


class HttpServer:
    """A scripted HTTP/1.1 server: path -> Reply, one request per connection."""

    def __init__(self, routes: dict[str, Reply], tls: ssl.SSLContext | None = None):
        self.routes = routes
        self.tls = tls
        self.requests: list[tuple[str, str]] = []  # (path, Accept header)
        self._sock = socket.socket()
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind(("127.0.0.1", 0))
        self._sock.listen(16)
        self._sock.settimeout(0.2)
        self.origin = f"{'https' if tls else 'http'}://127.0.0.1:{self._sock.getsockname()[1]}"
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._loop, daemon=True)
        self._thread.start()

    def fill(self, text: AnyStr) -> AnyStr:
        """Text (str or bytes) with the placeholders replaced."""
        shouted = self.origin.replace("http", "HTTP", 1)
        if isinstance(text, bytes):
            return (text.replace(b"{http}/boot/", self.boot.encode()).replace(b"{http}", self.origin.encode())
                    .replace(b"{HTTP}", shouted.encode()))
        return text.replace("{http}/boot/", self.boot).replace("{http}", self.origin).replace("{HTTP}", shouted)

    @property
    def boot(self) -> str:
        """The bootstrap base URL. Its folder is new on every run: the
        Windows program keeps its cache in the Wine prefix, where an earlier
        run's files for the same address would still be fresh."""
        return f"{self.origin}/boot-{RUN_TOKEN}/"

    def _loop(self) -> None:
        for _ in range(ACCEPT_LIMIT):
            while not self._stop.is_set():
                try:
                    conn, _ = self._sock.accept()
                    break
                except socket.timeout:
                    continue
                except OSError:
                    return
            else:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn: socket.socket) -> None:
        try:
            conn.settimeout(5)
            if self.tls:
                conn = self.tls.wrap_socket(conn, server_side=True)
            head = b""
            while b"\r\n\r\n" not in head and len(head) < 65536:
                got = conn.recv(4096)
                if not got:
                    return
                head += got
            lines = head.decode("latin-1").split("\r\n")
            path = lines[0].split(" ")[1].replace(f"/boot-{RUN_TOKEN}/", "/boot/")
            accept = next((h.split(":", 1)[1].strip() for h in lines[1:] if h.lower().startswith("accept:")), "")
            self.requests.append((path, accept))
            self._respond(conn, self.routes.get(path, Reply(b'{"errorCode":404}', 404)))
        except (OSError, ssl.SSLError, IndexError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def _respond(self, conn: socket.socket, reply: Reply) -> None:
        body = self.fill(reply.body if isinstance(reply.body, bytes) else reply.body.encode())
        reason = reply.reason or REASONS.get(reply.status, "Status")
        out = f"HTTP/1.1 {reply.status} {reason}\r\n"
        out += f"Content-Length: {reply.length if reply.length is not None else len(body)}\r\n"
        out += "Connection: close\r\n"
        for k, v in reply.headers.items():
            out += f"{k}: {self.fill(v)}\r\n"
        response = out.encode() + b"\r\n" + body
        first = len(response) - len(body) + reply.burst if reply.burst else 0
        if first:
            conn.sendall(response[:first])
        step = reply.chunk or len(response)
        for at in range(first, len(response), step):
            conn.sendall(response[at:at + step])
            if reply.delay and at + step < len(response):
                time.sleep(reply.delay)

    def paths(self) -> list[str]:
        return [p for p, _ in self.requests]

    def stop(self) -> None:
        self._stop.set()
        self._sock.close()
        self._thread.join(2)
