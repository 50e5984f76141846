"""Objects the built-in tables have no server for: IANA's server (a scripted
whois.iana.org on port 43 of a private namespace) names the registry's
server, or the registry answers only over RDAP (the scripted HTTP server of
http_server.py). IANA's answers per top-level domain are kept in the cache."""

from __future__ import annotations

import atexit
import json
import os
import random
import re
import shutil
import string
import tempfile
import time
import unittest
from typing import Any, Callable

import harness
import test_rdap_netns as rdap_suite
from harness import Case, Serve, Server
from http_server import HttpServer, Reply, bootstrap, rdap

IANA = "whois.iana.org"
APNIC = "whois.apnic.net"
RIPE = "whois.ripe.net"

# Top-level labels of this run, one for each row that watches IANA: the
# cache would answer a second row under the same label, and the Windows
# program keeps its cache in the Wine prefix, where an earlier run's answers
# would still be fresh.
TAG = "".join(random.choice(string.ascii_lowercase) for _ in range(6))
RDAP_ONLY = "app" + TAG  # a registry that answers only over RDAP
JSON_ONLY = "dev" + TAG  # another, for --json: IANA is asked anew
RDAP_ONLY2 = "apq" + TAG  # another, for the row that warns of unused options
CLOSED = "web" + TAG     # in the root zone, with neither
CYRILLIC = "\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043a\u043b\u043c\u043d\u043e\u043f"
NAME = "\u043f\u0440\u0438\u043c\u0435\u0440"  # its A-label is xn--e1afmkfd

HEAD = b"% IANA WHOIS server\n% for more information on IANA, visit http://www.iana.org\n"
NO_OBJECTS = HEAD + b"% This query returned 0 objects.\n%\n% You queried for x but this server does not have\n"


def record(kind: str, key: str, refer: str | None, whois: str | None, crlf: bool = False) -> bytes:
    """A record in IANA's format: an optional refer line, the object, an
    optional whois line (empty for a registry without a port-43 service)."""
    text = HEAD.decode() + "% This query returned 1 object\n\n"
    if refer is not None:
        text += f"refer:        {refer}\n\n"
    text += f"{kind + ':':14}{key}\n\norganisation: Example Registry\naddress:      1 Example Street\n\n"
    text += "contact:      technical\nname:         Operations\ne-mail:       ops@registry.test\n\n"
    if whois is not None:
        text += f"whois:        {whois}\n\n"
    text += "status:       ACTIVE\n\nchanged:      2026-01-01\nsource:       IANA\n"
    data = text.encode()
    return data.replace(b"\n", b"\r\n") if crlf else data


RECORDS = {
    RDAP_ONLY: record("domain", RDAP_ONLY.upper(), None, ""),
    JSON_ONLY: record("domain", JSON_ONLY.upper(), None, ""),
    RDAP_ONLY2: record("domain", RDAP_ONLY2.upper(), None, ""),
    CLOSED: record("domain", CLOSED.upper(), None, ""),
    "eh" + TAG: record("domain", "EH", None, None),  # not assigned: no whois line at all
    "101.0.0.1": record("inetnum", "101.0.0.0 - 101.255.255.255", APNIC, APNIC),
    "2410:1::1": record("inet6num", "2410:0000::/12", APNIC, APNIC),
    "AS4200000000": record("as-block", "4200000000-4294967294", None, None),
    "AS70000": record("as-block", "65552-131071", None, ""),
}


def gtld(stem: str) -> str:
    """A new gTLD of this run whose registry runs whois.nic.TLD."""
    tld = stem + TAG
    RECORDS[tld] = record("domain", tld.upper(), f"whois.nic.{tld}", f"whois.nic.{tld}")
    return tld


def idn_tld() -> tuple[str, str]:
    """A TLD in Cyrillic of this run, and its A-label, which IANA knows
    (with CR LF line ends) and whose registry runs IDN_SERVER."""
    label = "".join(random.choice(CYRILLIC) for _ in range(5))
    a_label = "xn--" + label.encode("punycode").decode("ascii")
    RECORDS[a_label] = record("domain", a_label.upper(), IDN_SERVER, IDN_SERVER, crlf=True)
    return label, a_label


IDN_SERVER = "whois.idn-registry.test"
NEW, VERBOSE, REFERRED, DOWN = gtld("new"), gtld("verbose"), gtld("referred"), gtld("down")
SLOW = "slow" + TAG
# A record whose first 2,200 bytes come at once and the rest at 50 bytes a
# second: comment lines first, the object after them.
SLOW_RECORD = HEAD + b"%\n" * 1100 + record("domain", SLOW.upper(), "whois.nic.x", "whois.nic.x")[len(HEAD):]
PORTED = gtld("ported")
(IDN, IDN_A), (IDN2, IDN2_A) = idn_tld(), idn_tld()


def iana_answer(query: bytes) -> bytes:
    return RECORDS.get(query.strip().decode("utf-8", "replace"), NO_OBJECTS)


def iana() -> Serve:
    return Serve(iana_answer)


def asked(*queries: str) -> list[bytes]:
    return [q.encode() + b"\r\n" for q in queries]


REGISTRY = Serve(b"Domain Name: EXAMPLE\r\nRegistrar: Example\r\n")
SHOWN = b"Domain Name: EXAMPLE\nRegistrar: Example\n"
UNKNOWN_KIND = b"No whois server is known for this kind of object.\n"
UNKNOWN_NUMBER = b"Unknown AS number or IP network. Please upgrade this program.\n"

CASES = [
    Case("a new gTLD: IANA is asked for the TLD, the registry gets the name", [f"Example.{NEW}."],
         servers={IANA: iana(), f"whois.nic.{NEW}": REGISTRY}, netns=True,
         queries={IANA: asked(NEW), f"whois.nic.{NEW}": asked(f"Example.{NEW}")}, stdout=SHOWN),
    Case("verbose shows each step", ["--verbose", "-r", f"x.{VERBOSE}"],
         servers={IANA: iana(), f"whois.nic.{VERBOSE}": REGISTRY}, netns=True,
         stdout=(f"No table names a server for this object: asking IANA.\n"
                 f'Using server {IANA}.\nQuery string: "{VERBOSE}"\n\n'
                 f"IANA names whois.nic.{VERBOSE} for .{VERBOSE}.\n\n"
                 f"Warning: RIPE flags used with a traditional server.\n"
                 f'Using server whois.nic.{VERBOSE}.\nQuery string: "-r x.{VERBOSE}"\n\n').encode() + SHOWN),
    Case("-p: IANA is asked on 43, the server it names on the given port", ["-p", "4343", f"x.{PORTED}"],
         servers={IANA: iana(), f"whois.nic.{PORTED}": Serve(REGISTRY.reply, port=4343)}, netns=True,
         queries={IANA: asked(PORTED), f"whois.nic.{PORTED}": asked(f"x.{PORTED}")}, stdout=SHOWN),
    Case("an IDN TLD: IANA gets its A-label, the registry the name as typed", [f"{NAME}.{IDN}"],
         servers={IANA: iana(), IDN_SERVER: REGISTRY}, netns=True,
         queries={IANA: asked(IDN_A), IDN_SERVER: asked(f"{NAME}.{IDN}")}, stdout=SHOWN),
    Case("an IDN TLD with --idn: the registry gets the ASCII form", ["--idn", f"{NAME}.{IDN2}"],
         servers={IANA: iana(), IDN_SERVER: REGISTRY}, netns=True,
         queries={IANA: asked(IDN2_A), IDN_SERVER: asked(f"xn--e1afmkfd.{IDN2_A}")}, stdout=SHOWN),
    Case("the registry's referral is followed as after a table", [f"x.{REFERRED}"],
         servers={IANA: iana(), f"whois.nic.{REFERRED}": Serve(b"ReferralServer: whois://whois.registrar.test\n"),
                  "whois.registrar.test": REGISTRY}, netns=True,
         queries={"whois.registrar.test": asked(f"x.{REFERRED}")},
         stdout=b"ReferralServer: whois://whois.registrar.test\n\n\nFound a referral to whois.registrar.test.\n\n"
                + SHOWN),
    Case("a TLD IANA does not know", [f"example.zz{TAG}"], servers={IANA: iana()}, netns=True,
         queries={IANA: asked(f"zz{TAG}")}, stdout=UNKNOWN_KIND),
    Case("a TLD that is not assigned", [f"example.eh{TAG}"], servers={IANA: iana()}, netns=True,
         stdout=UNKNOWN_KIND),
    Case("an IPv4 address in 101/8 goes to APNIC in its dialect", ["101.0.0.1"],
         servers={IANA: iana(), APNIC: REGISTRY}, netns=True,
         queries={IANA: asked("101.0.0.1"), APNIC: asked("-V Tq1.0 101.0.0.1")}, stdout=SHOWN),
    Case("a 6to4 address whose endpoint no table holds: IANA is asked for the endpoint", ["2002:6500:1::1"],
         servers={IANA: iana(), APNIC: REGISTRY}, netns=True,
         queries={IANA: asked("101.0.0.1"), APNIC: asked("-V Tq1.0 101.0.0.1")},
         stdout=b"\nQuerying for the IPv4 endpoint 101.0.0.1 of a 6to4 IPv6 address.\n\n" + SHOWN),
    Case("an IPv6 address in 2410::/12", ["2410:1::1"], servers={IANA: iana(), APNIC: REGISTRY}, netns=True,
         queries={IANA: asked("2410:1::1"), APNIC: asked("-V Tq1.0 2410:1::1")}, stdout=SHOWN),
    Case("AS200000 by its full value: the table, not IANA", ["AS200000"],
         servers={IANA: iana(), RIPE: REGISTRY}, netns=True,
         queries={IANA: [], RIPE: asked("-V Tq1.0 AS200000")}, stdout=SHOWN),
    Case("AS4200000000: a reserved block, IANA names no server", ["AS4200000000"], servers={IANA: iana()},
         netns=True, queries={IANA: asked("AS4200000000")}, stdout=UNKNOWN_NUMBER),
    Case("an object the tables know never reaches IANA", ["example.de"],
         servers={IANA: iana(), "whois.denic.de": REGISTRY}, netns=True, queries={IANA: []}, stdout=SHOWN),
    Case("with -h IANA is not asked", ["-h", "whois.denic.de", f"x.{NEW}"],
         servers={IANA: iana(), "whois.denic.de": REGISTRY}, netns=True, queries={IANA: []}),
    Case("a mail address is no domain name", [f"user@example.{NEW}"], servers={IANA: iana()}, netns=True,
         queries={IANA: []}, stdout=UNKNOWN_KIND),
    *[Case(f"only dots: {name}", [obj], servers={IANA: iana()}, netns=True, queries={IANA: []},
           stdout=UNKNOWN_KIND) for name, obj in {"one": ".", "three": "...", "between blanks": " . "}.items()],
    Case("a top-level label with no ASCII form", ["x.\u2603"], servers={IANA: iana()}, netns=True,
         queries={IANA: []}, stdout=b"", status=2,
         stderr=re.compile("Cannot convert \u2603 to an ASCII domain name: .+\\.\n".encode())),
    Case("IANA's server not found", [f"x.{DOWN}"], netns=True, stdout=b"",
         stderr=f"Cannot ask {IANA} which registry holds .{DOWN}: host not found.\n".encode(), status=2),
    Case("IANA refuses the connection", ["101.0.0.1"], netns=True, hosts={IANA: ["127.0.9.9"]}, stdout=b"",
         stderr=re.compile(rb"Cannot ask whois\.iana\.org which registry holds 101\.0\.0\.1: connect: .+\.\n"),
         status=2),
    Case("IANA closes without an answer", ["101.0.0.1"], netns=True, servers={IANA: Serve(b"")}, stdout=b"",
         stderr=b"Cannot ask whois.iana.org which registry holds 101.0.0.1: it sent no answer.\n", status=2),
    # A fast first window is no licence to trickle after it: each window of
    # the speed rule (shortened to a second) is counted afresh.
    Case("IANA sends a fast start, then trickles", [f"x.{SLOW}"], netns=True,
         servers={IANA: Serve(SLOW_RECORD, burst=2200, chunk=5, delay=0.1)},
         env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"}, stdout=b"", status=2, max_seconds=4,
         stderr=f"Cannot ask {IANA} which registry holds .{SLOW}: too slow: the server sent fewer than 1200 "
                "bytes in 1 second.\n".encode()),
    # Under Wine a reset reads as an orderly end, so the row is native only.
    *([] if harness.under_wine() else [
        Case("IANA resets the connection", ["101.0.0.1"], netns=True,
             servers={IANA: Serve(b"% IANA WHOIS server\n", mode="reset")}, stdout=b"",
             stderr=re.compile(rb"Cannot ask whois\.iana\.org which registry holds 101\.0\.0\.1: read: .+\.\n"),
             status=2),
    ]),
]


def registry_answer(tld: str = RDAP_ONLY) -> dict[str, Any]:
    return {"objectClassName": "domain", "ldhName": f"example.{tld}",
            "status": ["active"]}


class OnlyOverRdap(unittest.TestCase):
    """IANA names no port-43 server: the bootstrap's RDAP service answers."""

    maxDiff = 4000

    def lookup(self, args: list[str], env: dict[str, str] | None = None, routes: dict[str, Reply] | None = None,
               tld: str = RDAP_ONLY) -> tuple[HttpServer, Server, bytes, bytes, int]:
        srv = HttpServer({"/boot/dns.json": bootstrap([[tld], ["{http}/reg/"]]),
                          "/boot/asn.json": bootstrap([["64496-64511"], ["{http}/rir/"]]),
                          f"/reg/domain/example.{tld}": rdap(registry_answer(tld))} | (routes or {}))
        servers = harness.start_servers(Case("iana", [], servers={IANA: iana()}, netns=True))
        try:
            out, err, status = harness.run_whois(args, dict(env or {}, WHOIS_RDAP_BOOTSTRAP=srv.boot))
        finally:
            srv.stop()
            for s in servers.values():
                s.stop()
        return srv, servers[IANA], out, err, status

    def test_the_rdap_server_receives_the_query(self) -> None:
        srv, iana_srv, out, err, status = self.lookup([f"example.{RDAP_ONLY}"])
        self.assertEqual((0, b""), (status, err), out)
        self.assertEqual(f"The registry of .{RDAP_ONLY} answers only over RDAP.\n"
                         f"Domain Name: example.{RDAP_ONLY}\nStatus: active\n".encode(), out)
        self.assertEqual(["/boot/dns.json", f"/reg/domain/example.{RDAP_ONLY}"], srv.paths())
        self.assertEqual(asked(RDAP_ONLY), iana_srv.queries)

    def test_a_tld_the_tables_dropped_with_its_port_43_server(self) -> None:
        # .info has no row since its registry left port 43: IANA is asked
        # and the bootstrap's service answers. Under Wine a cached answer
        # of IANA's from an earlier run may stand in for the question.
        RECORDS["info"] = record("domain", "INFO", None, "")
        answer = {"objectClassName": "domain", "ldhName": "example.info", "status": ["active"]}
        srv, iana_srv, out, err, status = self.lookup(
            ["example.info"], routes={"/boot/dns.json": bootstrap([["info"], ["{http}/info/"]]),
                                      "/info/domain/example.info": rdap(answer)})
        self.assertEqual((0, b""), (status, err), out)
        self.assertEqual(b"The registry of .info answers only over RDAP.\n"
                         b"Domain Name: example.info\nStatus: active\n", out)
        self.assertEqual(["/boot/dns.json", "/info/domain/example.info"], srv.paths())
        if not harness.under_wine():
            self.assertEqual(asked("info"), iana_srv.queries)

    def test_json_holds_the_question_to_iana_and_the_rdap_answer(self) -> None:
        srv, iana_srv, out, err, status = self.lookup(["--json", f"example.{JSON_ONLY}"], tld=JSON_ONLY)
        self.assertEqual((0, b""), (status, err), out)
        doc = json.loads(out)
        self.assertEqual(asked(JSON_ONLY), iana_srv.queries)
        self.assertEqual([(IANA, 43, asked(JSON_ONLY)[0].decode(), RECORDS[JSON_ONLY].decode())],
                         [(e["host"], e["port"], e["query"], e["answer"]) for e in doc["servers"]])
        self.assertEqual([(f"{srv.origin}/reg/domain/example.{JSON_ONLY}", 200, registry_answer(JSON_ONLY))],
                         [(a["url"], a["status"], a["answer"]) for a in doc["rdap"]])
        self.assertEqual(f"The registry of .{JSON_ONLY} answers only over RDAP.\n", doc["messages"])

    def test_options_rdap_does_not_use_are_named(self) -> None:
        srv, _, out, err, status = self.lookup(["-B", "-i", "mnt-by", "-p", "4343", f"example.{RDAP_ONLY2}"],
                                               tld=RDAP_ONLY2)
        self.assertEqual((0, b"Warning: RDAP lookups do not use these options: -B -i mnt-by -p 4343.\n"),
                         (status, err), out)
        self.assertEqual(f"The registry of .{RDAP_ONLY2} answers only over RDAP.\n"
                         f"Domain Name: example.{RDAP_ONLY2}\nStatus: active\n".encode(), out)
        self.assertEqual(["/boot/dns.json", f"/reg/domain/example.{RDAP_ONLY2}"], srv.paths())

    def test_neither_port_43_nor_rdap(self) -> None:
        srv, _, out, err, status = self.lookup([f"example.{CLOSED}"])
        self.assertEqual((0, b"", b"This TLD has no whois server.\n"), (status, err, out))
        self.assertEqual(["/boot/dns.json"], srv.paths())

    def test_a_number_without_a_server_anywhere(self) -> None:
        srv, _, out, err, status = self.lookup(["AS70000"])
        self.assertEqual((0, b"", UNKNOWN_NUMBER), (status, err, out))
        self.assertEqual(["/boot/asn.json"], srv.paths())


class WithoutLibcurl(unittest.TestCase):
    """A registry that answers only over RDAP, and no libcurl to ask it."""

    without = rdap_suite.MissingLibraries.without

    def test_the_package_is_named(self) -> None:
        if harness.under_wine():
            self.skipTest("Windows always has WinHTTP")
        servers = harness.start_servers(Case("iana", [], servers={IANA: iana()}, netns=True))
        try:
            out, err, status = self.without("libcurl.so.4", [f"example.{RDAP_ONLY}"])
        finally:
            for s in servers.values():
                s.stop()
        self.assertEqual((2, b""), (status, out))
        self.assertIn(b"RDAP needs libcurl (libcurl.so.4, in the package libcurl4): ", err)


class CachedAnswers(unittest.TestCase):
    """IANA's answer for a TLD is kept a day; a stale one serves when IANA
    cannot be reached."""

    def run_twice(self, tld: str, between: Callable[[str], None] | None = None, iana_second: bool = True,
                  args: tuple[str, ...] = ("--verbose",)) -> tuple[tuple[bytes, bytes, int], list[Server | None]]:
        """Two lookups under the TLD; the second's (out, err, status) and
        the IANA server of each run."""
        registry = f"whois.nic.{tld}"
        RECORDS[tld] = record("domain", tld.upper(), registry, registry)
        ianas: list[Server | None] = []
        for run in range(2):
            names = {registry: REGISTRY} | ({IANA: iana()} if run == 0 or iana_second else {})
            servers = harness.start_servers(Case("cache", [], servers=names, netns=True))
            try:
                out, err, status = harness.run_whois([*args, f"a{run}.{tld}"])
            finally:
                for s in servers.values():
                    s.stop()
            ianas.append(servers.get(IANA))
            if run == 0:
                self.assertEqual((0, b""), (status, err), out)
                self.assertTrue(out.endswith(SHOWN), out)
                self.assertEqual(asked(f"a{run}.{tld}"), servers[registry].queries)
                if between:
                    between(tld)
        return (out, err, status), ianas

    def served_by_the_registry(self, second: tuple[bytes, bytes, int], err: bytes = b"") -> None:
        out, got_err, status = second
        self.assertEqual((0, err), (status, got_err), out)
        self.assertTrue(out.endswith(SHOWN), out)

    def test_second_lookup_under_a_tld_asks_no_one_but_the_registry(self) -> None:
        tld = "kept" + TAG
        second, (first_iana, second_iana) = self.run_twice(tld)
        self.served_by_the_registry(second)
        assert first_iana is not None and second_iana is not None
        self.assertEqual(asked(tld), first_iana.queries)
        self.assertEqual([], second_iana.queries)
        self.assertIn(f"From the cache: IANA names whois.nic.{tld} for .{tld}.\n".encode(), second[0])

    @staticmethod
    def set_end_of_life(tld: str, when: int) -> None:
        """Rewrites the end of life on the first line of a TLD's entry."""
        path = os.path.join(os.environ["XDG_CACHE_HOME"], "whois", "iana", "tld-" + tld)
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(re.sub(rb"^(\S+) \d+", rb"\g<1> " + str(when).encode(), data))

    def test_stale_answer_serves_within_its_bound_and_says_so(self) -> None:
        # IANA out of reach: an answer a few days past its day stands in, and
        # standard error says so even without --verbose; one past the bound
        # (30 days) does not, however it was kept.
        if harness.under_wine():
            self.skipTest("XDG_CACHE_HOME is not the Windows cache folder")
        for mark, days, serves in (("a", 2, True), ("b", 29, True), ("c", 31, False), ("d", 365 * 25, False)):
            with self.subTest(days_past=days):
                tld = f"stale{mark}" + TAG
                end = int(time.time()) - days * 86400
                second, _ = self.run_twice(tld, between=lambda t: self.set_end_of_life(t, end),
                                           iana_second=False, args=())
                if serves:
                    day = time.strftime("%Y-%m-%d", time.gmtime(end - 86400)).encode()
                    self.served_by_the_registry(second, err=(
                        f"Warning: cannot ask {IANA} which registry holds .{tld} (host not found): "
                        "using its answer of ").encode() + day + b" from the cache.\n")
                else:
                    self.assertEqual((b"", f"Cannot ask {IANA} which registry holds .{tld}: host not found.\n"
                                      .encode(), 2), second)

    def test_an_answer_that_is_no_record_fails_and_is_not_kept(self) -> None:
        # A rate-limit notice or a record cut before its object says nothing
        # about the TLD: the lookup fails, and the next run asks IANA again.
        for name, answer in (("rate limit", b"% Error: rate limit exceeded\n"),
                             ("cut short", HEAD + b"% This query returned 1 object\n\nrefer:        whois.nic.x\n")):
            with self.subTest(name):
                tld = name.split()[0] + TAG
                registry = f"whois.nic.{tld}"
                RECORDS[tld] = record("domain", tld.upper(), registry, registry)
                runs = []
                for iana_answer_now in (answer, None):
                    iana_srv = Serve(answer) if iana_answer_now else iana()
                    servers = harness.start_servers(Case("cache", [], netns=True,
                                                         servers={IANA: iana_srv, registry: REGISTRY}))
                    try:
                        runs.append(harness.run_whois([f"x.{tld}"]))
                    finally:
                        for srv in servers.values():
                            srv.stop()
                    self.assertEqual(asked(tld), servers[IANA].queries)
                self.assertEqual((b"", f"Cannot ask {IANA} which registry holds .{tld}: its answer is no record "
                                  "of IANA's.\n".encode(), 2), runs[0])
                self.assertEqual((SHOWN, b"", 0), runs[1])

    def test_entry_dated_beyond_a_day_is_asked_again(self) -> None:
        # An end of life ten days ahead (a clock set back, a planted file)
        # buys no more than the day a fresh answer gets.
        if harness.under_wine():
            self.skipTest("XDG_CACHE_HOME is not the Windows cache folder")
        tld = "ahead" + TAG
        second, (_, second_iana) = self.run_twice(
            tld, between=lambda t: self.set_end_of_life(t, int(time.time()) + 864000))
        self.served_by_the_registry(second)
        assert second_iana is not None
        self.assertEqual(asked(tld), second_iana.queries)


# Inside the namespace: a cache of this run's own.
if harness.in_namespace():
    os.environ["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="whois-iana-cache-")
    atexit.register(shutil.rmtree, os.environ["XDG_CACHE_HOME"], True)


if __name__ == "__main__":
    harness.main(CASES, netns=True)
