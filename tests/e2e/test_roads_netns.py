"""Roads that closed: a server the program chose itself (from a table, from
IANA, from a referral, from a thin registry's registrar line) is gone, and
the next road answers: the server IANA names, then the RDAP service the
bootstrap names; a thin registry's domain gets its registrar's record over
RDAP; a short answer that only limits the rate ends with status 2. Scripted
port-43 servers, whois.iana.org and an HTTP server, in a private namespace."""

from __future__ import annotations

import random
import re
from typing import Any
import string

import harness
from harness import Case, Serve
from http_server import Reply, bootstrap, link, rdap
from test_iana_netns import NO_OBJECTS, record

IANA = "whois.iana.org"
TAG = "".join(random.choice(string.ascii_lowercase) for _ in range(6))
NEW = "roads" + TAG                 # a TLD of this run that only IANA knows
INFO = "whois.nic.biz"             # the table's server for .biz
INFO_OTHER = "whois.biz-registry.test"  # the one IANA names for .biz
IO = "whois.nic.io"                 # the table's server for .io, which IANA names too
ARIN = "whois.arin.net"
COM = "whois.verisign-grs.com"
REGISTRAR = "whois.registrar.test"
REFERRED = "whois.referred.test"
NOWHERE = "127.0.9.9"               # nothing listens there: connections are refused

# The same for every row and every run: under Wine IANA's answers for
# .biz and .io stay in the prefix's cache from one row to the next.
IANA_RECORDS = {
    "biz": record("domain", "BIZ", INFO_OTHER, INFO_OTHER),
    "io": record("domain", "IO", IO, IO),
    NEW: record("domain", NEW.upper(), f"whois.nic.{NEW}", f"whois.nic.{NEW}"),
}


def iana() -> Serve:
    return Serve(lambda q: IANA_RECORDS.get(q.strip().decode("ascii", "replace"), NO_OBJECTS))


ANSWER = b"Domain Name: EXAMPLE\r\nStatus: active\r\n"
SHOWN = b"Domain Name: EXAMPLE\nStatus: active\n"

# --- The ways a server is gone: its setup and what the message says ----------

Way = tuple[str, dict[str, Serve], dict[str, list[str]], bytes]


def ways(server: str) -> list[Way]:
    """(name, servers, hosts, why) for each way `server` can be gone."""
    reset = rb": the connection (was reset|closed) before any answer" if harness.under_wine() \
        else rb": the connection was reset before any answer"
    return [
        ("not resolving", {}, {}, rb": host not found"),
        ("refused", {}, {server: [NOWHERE]}, rb": connect: .+"),
        ("black-holed", {server: Serve(mode="unanswered")}, {}, rb": connect: .+"),
        ("closed before the first byte", {server: Serve(mode="close")}, {},
         rb": the connection closed before any answer"),
        ("reset before the first byte", {server: Serve(b"", mode="reset")}, {}, reset),
        ("TLD is not supported", {server: Serve(b"TLD is not supported.\r\n")}, {},
         rb" answered only: TLD is not supported"),
    ]


def left(server: str, why: bytes, next_road: str) -> re.Pattern[bytes]:
    """The line on standard error that leaves a server for the next road."""
    return re.compile(rb"\A" + re.escape(server.encode()) + why + re.escape(f"; {next_road}.\n".encode()))


# A black-holed server costs the road's connect limit (5 s), no more.
def limit(way: str) -> float | None:
    return 9.0 if way == "black-holed" else None


# --- RDAP answers -------------------------------------------------------------

def domain(name: str, links: list[dict[str, Any]] | None = None, **more: Any) -> dict[str, Any]:
    return {"objectClassName": "domain", "ldhName": name, "links": links or [], **more}


def registry_links(name: str) -> list[dict[str, Any]]:
    return [link("self", "{http}/reg/domain/" + name), link("related", "{http}/rar/domain/" + name)]


REGISTRAR_RECORD = domain("example.com", status=["client transfer prohibited"])
REGISTRAR_SHOWN = b"Domain Name: example.com\nStatus: client transfer prohibited\n"
NET = {"objectClassName": "ip network", "handle": "NET-1", "startAddress": "192.0.2.0",
       "endAddress": "192.0.2.255"}
NET_SHOWN = b"Handle: NET-1\nStart Address: 192.0.2.0\nEnd Address: 192.0.2.255\n"


def com_rdap(registry: dict[str, Any] | None = None) -> dict[str, Reply]:
    """.com over RDAP: the registry's answer links to the registrar's."""
    return {"/boot/dns.json": bootstrap([["com"], ["{http}/reg/"]]),
            "/reg/domain/example.com": rdap(registry or domain("EXAMPLE.COM", registry_links("example.com"))),
            "/rar/domain/example.com": rdap(REGISTRAR_RECORD)}


def com_answer(registrar_line: bytes) -> bytes:
    return (b"   Domain Name: EXAMPLE.COM\r\n   Registry Domain ID: 1_DOMAIN_COM-VRSN\r\n"
            b"   Registrar WHOIS Server: " + registrar_line + b"\r\n   Registrar: Example Registrar\r\n")


COM_NAMED = com_answer(REGISTRAR.encode())
COM_BLANK = com_answer(b"")
GONE_NOTE = b"\n\nThe registrar's whois server is gone: its RDAP record follows.\n\n"
BLANK_NOTE = b"\n\nNo whois server is named for the registrar: its RDAP record follows.\n\n"
ARIN_REFERS = b"NetRange: 192.0.2.0 - 192.0.2.255\nReferralServer: whois://" + REFERRED.encode() + b"\n"


# --- Each chooser, with a server of its choice gone in each way ----------------

def chosen_by_table(way: Way) -> Case:
    name, servers, hosts, why = way
    return Case(f"table: {name}: IANA's server answers", ["example.biz"], netns=True,
                servers={IANA: iana(), INFO_OTHER: Serve(ANSWER), **servers}, hosts=hosts, http={},
                queries={INFO_OTHER: [b"example.biz\r\n"]}, stdout=SHOWN,
                stderr=left(INFO, why, "asking IANA for another server"), max_seconds=limit(name))


def chosen_by_iana(way: Way) -> Case:
    name, servers, hosts, why = way
    server = f"whois.nic.{NEW}"
    renamed = {server: s for s in servers.values()}
    return Case(f"IANA: {name}: RDAP answers", [f"example.{NEW}"], netns=True,
                servers={IANA: iana(), **renamed}, hosts={server: a for a in hosts.values()},
                http={"/boot/dns.json": bootstrap([[NEW], ["{http}/reg/"]]),
                      f"/reg/domain/example.{NEW}": rdap(domain(f"example.{NEW}"))},
                requests=["/boot/dns.json", f"/reg/domain/example.{NEW}"],
                stdout=f"Domain Name: example.{NEW}\n".encode(), stderr=left(server, why, "trying RDAP"),
                max_seconds=limit(name))


def chosen_by_referral(way: Way) -> Case:
    name, servers, hosts, why = way
    return Case(f"referral: {name}: RDAP answers", ["192.0.2.1"], netns=True,
                servers={ARIN: Serve(ARIN_REFERS), **servers}, hosts=hosts,
                http={"/boot/ipv4.json": bootstrap([["192.0.2.0/24"], ["{http}/rir/"]]),
                      "/rir/ip/192.0.2.1": rdap(NET)},
                stdout=ARIN_REFERS + f"\n\nFound a referral to {REFERRED}.\n\n".encode() + NET_SHOWN,
                stderr=left(REFERRED, why, "trying RDAP"), max_seconds=limit(name))


def chosen_by_thin_registry(way: Way) -> Case:
    name, servers, hosts, why = way
    return Case(f"thin registrar: {name}: the registrar over RDAP", ["example.com"], netns=True,
                servers={COM: Serve(COM_NAMED), **servers}, hosts=hosts, http=com_rdap(),
                requests=["/boot/dns.json", "/reg/domain/example.com", "/rar/domain/example.com"],
                stdout=COM_NAMED + GONE_NOTE + REGISTRAR_SHOWN,
                stderr=left(REGISTRAR, why, "asking RDAP for the registrar's record"), max_seconds=limit(name))


MATRIX = [make(way) for make, server in ((chosen_by_table, INFO), (chosen_by_iana, "whois.nic.x"),
                                         (chosen_by_referral, REFERRED), (chosen_by_thin_registry, REGISTRAR))
          for way in ways(server)]

RATE_LIMITED = b"request limit exceeded for 192.0.2.1, try again in 30 seconds\r\n"

CASES = MATRIX + [
    # --- the registrar over RDAP --------------------------------------------------
    Case(".com: a blank registrar line gets the registrar's RDAP record", ["example.com"], netns=True,
         servers={COM: Serve(COM_BLANK)}, http=com_rdap(), stderr=b"",
         stdout=COM_BLANK + BLANK_NOTE + REGISTRAR_SHOWN),
    Case(".com: the registrar entity's own link when there is no related one", ["example.com"], netns=True,
         servers={COM: Serve(COM_BLANK)}, stderr=b"", stdout=COM_BLANK + BLANK_NOTE + REGISTRAR_SHOWN,
         http=com_rdap(domain("EXAMPLE.COM", [link("self", "{http}/reg/domain/example.com")], entities=[
             {"objectClassName": "entity", "roles": ["registrar"],
              "links": [link("self", "{http}/rar/domain/example.com")]}]))),
    Case(".com: a link back to the registry is not followed", ["example.com"], netns=True,
         servers={COM: Serve(COM_BLANK)}, stderr=b"", stdout=COM_BLANK,
         http=com_rdap(domain("EXAMPLE.COM", [link("related", "{http}/reg/domain/EXAMPLE.COM")])),
         requests=["/boot/dns.json", "/reg/domain/example.com"]),
    Case(".com: no record, no registrar: RDAP is not asked", ["example.com"], netns=True,
         servers={COM: Serve(b'No match for "EXAMPLE.COM".\r\n')}, http=com_rdap(), stderr=b"",
         stdout=b'No match for "EXAMPLE.COM".\r\n', requests=[]),
    Case(".com: the thin registry itself gone: .com over RDAP", ["example.com"], netns=True,
         servers={IANA: iana()}, http=com_rdap(),
         stdout=b"Domain Name: EXAMPLE.COM\n\n\nFound a referral to {http}/rar/domain/example.com.\n\n"
                + REGISTRAR_SHOWN,
         stderr=re.compile(rb"\Awhois\.verisign-grs\.com: host not found; asking IANA for another server\.\n")),

    Case("port 43 dropped everywhere: RDAP answers within 9 seconds", ["example.io"], netns=True,
         servers={IO: Serve(mode="unanswered"), IANA: Serve(mode="unanswered")},
         http={"/boot/dns.json": bootstrap([["io"], ["{http}/reg/"]]),
               "/reg/domain/example.io": rdap(domain("example.io"))},
         stdout=b"Domain Name: example.io\n", max_seconds=9.0,
         stderr=left(IO, rb": connect: .+", "asking IANA for another server")),

    # --- when no road answers -----------------------------------------------------
    Case("no road answers: the first failure, status 2", ["example.io"], netns=True,
         servers={IANA: iana()}, http={"/boot/dns.json": bootstrap([["test"], ["{http}/reg/"]])}, stdout=b"",
         stderr=b"whois.nic.io: host not found; asking IANA for another server.\nHost whois.nic.io not found.\n",
         status=2),
    Case("verbose names every road and why it was left", ["--verbose", "example.io"], netns=True,
         servers={IANA: iana(), IO: Serve(b"TLD is not supported.\n")},
         http={"/boot/dns.json": bootstrap([["io"], ["{http}/reg/"]]), "/reg/domain/example.io":
               rdap(domain("example.io"))},
         stderr=b"whois.nic.io answered only: TLD is not supported; asking IANA for another server.\n",
         stdout_check=lambda out: all(line in out for line in (
             b'Using server whois.nic.io.\nQuery string: "example.io"\n\n',
             b"IANA names no other server: trying RDAP.\n",
             b"Using RDAP server ", b"Domain Name: example.io\n"))),

    # --- rate limits --------------------------------------------------------------
    Case("a rate-limit notice: shown, a line naming the server, status 2", ["example.biz"], netns=True,
         servers={INFO: Serve(RATE_LIMITED)}, stdout=RATE_LIMITED.replace(b"\r\n", b"\n"),
         stderr=b"whois.nic.biz: the server limits how often it may be asked; retry after 30 seconds.\n",
         status=2),
    Case("a rate-limit notice inside a record changes nothing", ["example.biz"], netns=True,
         servers={INFO: Serve(ANSWER + b"% Query rate limit exceeded.\r\n")}, stderr=b"",
         stdout=SHOWN + b"% Query rate limit exceeded.\n"),
    Case("RDAP's 429 after a gone server: status 2 and when to retry", [f"example.{NEW}"], netns=True,
         servers={IANA: iana()}, stdout=b"",
         http={"/boot/dns.json": bootstrap([[NEW], ["{http}/reg/"]]),
               f"/reg/domain/example.{NEW}": Reply(status=429, headers={"Retry-After": "120"})},
         stderr=re.compile(rb"\A.+; trying RDAP\.\n.+HTTP 429 Too Many Requests: rate limited by the server; "
                           rb"retry after 120 seconds\.\n"),
         status=2),

    # --- the user's server is the only road ---------------------------------------
    Case("-h: a server not found ends the run as before", ["-h", INFO, "example.biz"], netns=True,
         servers={IANA: iana()}, stdout=b"", stderr=b"Host whois.nic.biz not found.\n", status=2,
         queries={IANA: []}),
    Case("WHOIS_SERVER: a server not found ends the run as before", ["FOO-BAR"], netns=True,
         env={"WHOIS_SERVER": "whois.gone.test"}, servers={IANA: iana()}, stdout=b"",
         stderr=b"Host whois.gone.test not found.\n", status=2, queries={IANA: []}),
    Case("-h: a refusal is shown as an answer", ["-h", INFO, "example.biz"], netns=True,
         servers={INFO: Serve(b"TLD is not supported.\r\n")}, stdout=b"TLD is not supported.\n", stderr=b""),
    Case("-h: a rate-limit notice is shown as an answer", ["-h", INFO, "example.biz"], netns=True,
         servers={INFO: Serve(RATE_LIMITED)}, stdout=RATE_LIMITED.replace(b"\r\n", b"\n"), stderr=b""),
    Case("-h: a closed connection is an empty answer", ["-h", INFO, "example.biz"], netns=True,
         servers={INFO: Serve(mode="close")}, stdout=b"", stderr=b""),
    Case("-h: a referral to a server not found ends the run as before", ["-h", INFO, "example.biz"], netns=True,
         servers={INFO: Serve(b"ReferralServer: whois://whois.gone.test\r\n"), IANA: iana()},
         stdout=b"ReferralServer: whois://whois.gone.test\n\n\nFound a referral to whois.gone.test.\n\n",
         stderr=b"Host whois.gone.test not found.\n", status=2, queries={IANA: []}),
]


if __name__ == "__main__":
    harness.main(CASES, netns=True)
