"""Looks up one object with two commands against the same scripted servers on
127.0.0.1 and checks that both write the same bytes to standard output and
end with the same status: the Linux binary and whois.exe from the Windows
package (under Wine) must give a user the same answer.

    package_lookup.py --whois "CMD" --whois "CMD" ...
"""

import argparse
import shlex
import subprocess
import sys

import harness
from harness import Serve, Server

# An answer that shows what the relay must keep and what it must change:
# CR LF and a CR inside a line, UTF-8 and Latin-1 bytes, a line longer than
# the line buffer, a referral, and a last line without a line feed.
FIRST = (b"% This is a test registry\r\n"
         b"domain:  b\xc3\xbccher.example\r\n"
         b"descr:   caf\xe9 and a CR\rhidden\n"
         b"remarks: " + b"x" * 2500 + b"\n"
         b"% referto: whois -h 127.0.0.1 -p {port:second} b\xc3\xbccher.example\r\n")
SECOND = b"registrar: Example\r\n\r\nlast line without a line feed"


def lookup(cmd: list[str], verbose: bool) -> tuple[bytes, int]:
    servers = {"first": Server(Serve(FIRST)), "second": Server(Serve(SECOND))}
    for srv in servers.values():
        assert isinstance(srv.behaviour.reply, bytes)
        srv.behaviour.reply = harness._fill(srv.behaviour.reply, servers)
    args = ["-h", "127.0.0.1", "-p", str(servers["first"].port), "b\u00fccher.example"]
    if verbose:
        args.insert(0, "--verbose")
    try:
        proc = subprocess.run(cmd + args, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    finally:
        for srv in servers.values():
            srv.stop()
    out = proc.stdout  # ports differ from run to run; the rest must not
    for name, srv in servers.items():
        out = out.replace(str(srv.port).encode(), b"{port:" + name.encode() + b"}")
    return out, proc.returncode


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--whois", action="append", required=True, help="command under test")
    commands = [shlex.split(c) for c in parser.parse_args().whois]
    ok = True
    for verbose in (False, True):
        results = [lookup(cmd, verbose) for cmd in commands]
        out, status = results[0]
        print(f"{'--verbose ' if verbose else ''}lookup: {len(out)} bytes, status {status}")
        if status != 0 or b"last line without a line feed\n" not in out:
            print(f"  {commands[0]}: unexpected answer {out[:200]!r}")
            ok = False
        for cmd, (other, other_status) in zip(commands[1:], results[1:]):
            if (other, other_status) != (out, status):
                print(f"  {cmd} differs: status {other_status}, {len(other)} bytes {other[:200]!r}")
                ok = False
    print("same bytes" if ok else "DIFFERENT")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
