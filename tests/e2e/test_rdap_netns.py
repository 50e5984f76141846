"""RDAP lookups (--rdap, --json, WHOIS_RDAP) against a scripted HTTP server
on 127.0.0.1, inside a private network namespace: bootstrap files, answers,
redirects, error statuses, the bootstrap cache, and HTTPS with a certificate
made for the test. Rows that fall back to port 43 reach a built-in server
name through the namespace's own hosts file."""

from __future__ import annotations

import json
import os
import re
import shutil
import ssl
import subprocess
import tempfile
import time
import unittest
from typing import Any, Callable

import harness
from harness import Case, Serve
from http_server import RDAP_TYPE, HttpServer, Reply, bootstrap, link, rdap, redirect

DEAD = harness.free_port()  # nothing listens here


# ---- Answers, shaped like real ones but small --------------------------------

DOMAIN = {
    "objectClassName": "domain", "handle": "1_DOMAIN_TEST", "ldhName": "EXAMPLE.TEST",
    "status": ["client transfer prohibited"],
    "events": [{"eventAction": "registration", "eventDate": "1995-08-14T04:00:00Z"},
               {"eventAction": "expiration", "eventDate": "2030-08-13T04:00:00Z"}],
    "nameservers": [{"objectClassName": "nameserver", "ldhName": "A.NS.TEST"}],
    "secureDNS": {"delegationSigned": True},
    "entities": [{"objectClassName": "entity", "handle": "376", "roles": ["registrar"],
                  "vcardArray": ["vcard", [["version", {}, "text", "4.0"], ["fn", {}, "text", "Example Registrar"]]]}],
    "links": [link("self", "{http}/reg/domain/EXAMPLE.TEST"),
              link("related", "{http}/rar/domain/EXAMPLE.TEST")],
    "notices": [{"title": "Terms of Use", "description": ["Service subject to terms."]}],
}
REGISTRAR = {
    "objectClassName": "domain", "ldhName": "example.test",
    "entities": [{"objectClassName": "entity", "roles": ["registrant"],
                  "vcardArray": ["vcard", [["version", {}, "text", "4.0"], ["org", {}, "text", "Example Org"],
                                           ["email", {}, "text", "owner@example.test"]]]}],
    # Back to the registry: already seen, not followed again.
    "links": [link("self", "{http}/rar/domain/EXAMPLE.TEST"), link("related", "{http}/reg/domain/example.test")],
    "remarks": [{"description": ["Registrar remark."]}],
}
REGISTRY_TEXT = (b"Domain Name: EXAMPLE.TEST\nHandle: 1_DOMAIN_TEST\nStatus: client transfer prohibited\n"
                 b"Registration: 1995-08-14T04:00:00Z\nExpiration: 2030-08-13T04:00:00Z\n"
                 b"Name Server: A.NS.TEST\nDNSSEC: signed\n"
                 b"Entity Handle: 376\nEntity Roles: registrar\nEntity Name: Example Registrar\n")
REGISTRY_NOTICE = b"Notice: Terms of Use\n        Service subject to terms.\n"
REFERRAL = b"\n\nFound a referral to {http}/rar/domain/EXAMPLE.TEST.\n\n"
REGISTRAR_TEXT = (b"Domain Name: example.test\nEntity Roles: registrant\nEntity Organization: Example Org\n"
                  b"Entity Email: owner@example.test\n")
REGISTRAR_REMARK = b"Remark: Registrar remark.\n"

DNS = bootstrap([["test"], ["{http}/reg/"]])
NETWORK = {"objectClassName": "ip network", "handle": "NET-192-0-2-0-1", "name": "TEST-NET-1",
           "startAddress": "192.0.2.0", "endAddress": "192.0.2.255", "ipVersion": "v4", "country": "ZZ",
           "entities": [{"handle": "ABUSE1-TEST", "roles": ["abuse"],
                         "vcardArray": ["vcard", [["tel", {"type": ["voice"]}, "uri", "tel:+1.5550100"]]]}]}
REDACTED = {
    "objectClassName": "domain", "ldhName": "example.test",
    "entities": [{"handle": "R1", "roles": ["registrant"],
                  "vcardArray": ["vcard", [["fn", {}, "text", ""], ["adr", {}, "text", ["", "", "", "", "QC", "", "CA"]]]],
                  "remarks": [{"title": "REDACTED FOR PRIVACY",
                               "description": ["Some of the data in this object has been removed."]}]}],
    "redacted": [{"name": {"description": "Registrant Name"}, "method": "emptyValue",
                  "reason": {"description": "Server policy"}},
                 {"name": {"description": "Registrant Email"}, "method": "removal",
                  "reason": {"description": "Server policy"}}],
    "notices": [{"title": "Terms of Use"}],
}
AUTNUM = {"objectClassName": "autnum", "handle": "AS64496", "name": "EXAMPLE-AS",
          "startAutnum": 64496, "endAutnum": 64511}
ENTITY = {"objectClassName": "entity", "handle": "XYZ1-TEST", "roles": ["technical"],
          "vcardArray": ["vcard", [["fn", {}, "text", "Pat Example"]]]}
# An error answer as registries send one (RFC 9083 section 6).
ERROR_400 = {"errorCode": "400", "title": "Bad Request", "description": ["Request could not be understood,",
                                                                         "malformed syntax."]}
# Latin-1 bytes where UTF-8 belongs: shown as U+FFFD, written as they came with --json.
LATIN1_BYTES = b'{"objectClassName":"entity","handle":"H1","roles":["registrant"],"vcardArray":["vcard",' \
               b'[["fn",{},"text","Jos\xe9 M\xfcller"]]]}'
JSON_BYTES = b'{ "objectClassName" : "domain",\r\n\t"ldhName":"example.test", "x":"\\u00e9\xc3\xa9" }'


def row(name: str, args: list[str], http: dict[str, Reply], **kw: Any) -> Case:
    """An RDAP row. It runs in the namespace, and its standard error must be
    empty unless it says what comes there."""
    defaults: dict[str, Any] = {"stderr": b"", "netns": True}
    return Case(name, args, http=http, **(defaults | kw))


CASES = [
    # --- answers ------------------------------------------------------------------
    row("domain: registry, then the registrar it links to", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": rdap(DOMAIN),
         "/rar/domain/EXAMPLE.TEST": rdap(REGISTRAR)},
        stdout=REGISTRY_TEXT + REGISTRY_NOTICE + REFERRAL + REGISTRAR_TEXT + REGISTRAR_REMARK,
        requests=["/boot/dns.json", "/reg/domain/example.test", "/rar/domain/EXAMPLE.TEST"]),
    row("-H hides notices and keeps remarks; WHOIS_RDAP turns RDAP on", ["-H", "Example.Test."],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": rdap(DOMAIN),
         "/rar/domain/EXAMPLE.TEST": rdap(REGISTRAR)},
        env={"WHOIS_RDAP": ""}, stdout=REGISTRY_TEXT + REFERRAL + REGISTRAR_TEXT + REGISTRAR_REMARK),
    row("redacted contacts: each withheld field on a line", ["--rdap", "-H", "-h", "{http}/", "example.test"],
        {"/domain/example.test": rdap(REDACTED)},
        stdout=b"Domain Name: example.test\nEntity Handle: R1\nEntity Roles: registrant\n"
               b"Entity Address: QC, CA\nEntity Redacted: REDACTED FOR PRIVACY\n"
               b"                 Some of the data in this object has been removed.\n"
               b"Redacted: Registrant Name (emptyValue, Server policy)\n"
               b"Redacted: Registrant Email (removal, Server policy)\n"),
    row("a self-link is not followed", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/example.test": rdap(dict(DOMAIN, links=[link("related", "{http}/reg/domain/example.test")]))},
        stdout=REGISTRY_TEXT + REGISTRY_NOTICE,
        requests=["/boot/dns.json", "/reg/domain/example.test"]),
    row("of two related links the first is followed", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/example.test": rdap(dict(DOMAIN, links=[link("related", "{http}/rar/first"),
                                                              link("related", "{http}/rar/second")])),
         "/rar/first": rdap({"objectClassName": "domain", "ldhName": "first.test"})},
        stdout=REGISTRY_TEXT + REGISTRY_NOTICE + (b"\n\nFound a referral to {http}/rar/first.\n\n"
                                                  b"Domain Name: first.test\n"),
        requests=["/boot/dns.json", "/reg/domain/example.test", "/rar/first"]),
    row("a name in any script is asked by its ASCII form, without an ideographic full stop at its end",
        ["--rdap", "B\u00fccher.test\u3002"],
        {"/boot/dns.json": DNS, "/reg/domain/xn--bcher-kva.test": rdap({"objectClassName": "domain", "ldhName": "xn--bcher-kva.test"})},
        stdout=b"Domain Name: xn--bcher-kva.test\n",
        requests=["/boot/dns.json", "/reg/domain/xn--bcher-kva.test"]),
    row("a name with no ASCII form", ["--rdap", "bad\u00fc-.test"], {},
        stderr=re.compile(rb"Cannot convert bad\xc3\xbc-\.test to an ASCII domain name: .+\.\n"), status=2,
        requests=[]),
    row("IPv4 address: the longest prefix wins", ["--rdap", "192.0.2.1"],
        {"/boot/ipv4.json": bootstrap([["192.0.0.0/8"], ["{http}/wide/"]], [["192.0.2.0/24"], ["{http}/rir/"]]),
         "/rir/ip/192.0.2.1": rdap(NETWORK)},
        stdout=b"Name: TEST-NET-1\nHandle: NET-192-0-2-0-1\nStart Address: 192.0.2.0\n"
               b"End Address: 192.0.2.255\nIP Version: v4\nCountry: ZZ\n"
               b"Entity Handle: ABUSE1-TEST\nEntity Roles: abuse\nAbuse Phone: +1.5550100\n"),
    row("IPv6 network", ["--rdap", "2001:db8::/48"],
        {"/boot/ipv6.json": bootstrap([["2001:db8::/32"], ["{http}/v6"]]),
         "/v6/ip/2001:db8::/48": rdap(dict(NETWORK, ipVersion="v6", startAddress="2001:db8::",
                                           endAddress="2001:db8:0:ffff:ffff:ffff:ffff:ffff", entities=[]))},
        stdout=b"Name: TEST-NET-1\nHandle: NET-192-0-2-0-1\nStart Address: 2001:db8::\n"
               b"End Address: 2001:db8:0:ffff:ffff:ffff:ffff:ffff\nIP Version: v6\nCountry: ZZ\n"),
    row("AS number", ["--rdap", "as64500"],
        {"/boot/asn.json": bootstrap([["64496-64511"], ["{http}/rir/"]]), "/rir/autnum/64500": rdap(AUTNUM)},
        stdout=b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n"),
    row("entity handle through its tag", ["--rdap", "XYZ1-TEST"],
        {"/boot/object-tags.json": bootstrap([["hostmaster@example.test"], ["TEST"], ["{http}/tags/"]]),
         "/tags/entity/XYZ1-TEST": rdap(ENTITY)},
        stdout=b"Entity Handle: XYZ1-TEST\nEntity Roles: technical\nEntity Name: Pat Example\n"),
    row("-h names the base URL: no bootstrap", ["--rdap", "-h", "{http}/direct", "example.test"],
        {"/direct/domain/example.test": rdap(dict(REGISTRAR, links=[]))},
        stdout=REGISTRAR_TEXT + REGISTRAR_REMARK, requests=["/direct/domain/example.test"]),
    # Only RDAP takes a URL: before, "Host http not found." ended the run.
    row("-h URL without --rdap goes over RDAP", ["-h", "{http}/direct", "example.test"],
        {"/direct/domain/example.test": rdap(dict(REGISTRAR, links=[]))},
        stdout=REGISTRAR_TEXT + REGISTRAR_REMARK, requests=["/direct/domain/example.test"]),
    row("-h URL: a name typed with a trailing dot is asked without it",
        ["--rdap", "-h", "{http}/direct", "example.test."],
        {"/direct/domain/example.test": rdap({"objectClassName": "domain", "ldhName": "example.test"})},
        stdout=b"Domain Name: example.test\n", requests=["/direct/domain/example.test"]),
    row("-h URL: trailing blanks go with the dots", ["--rdap", "-h", "{http}/direct", "example.test. \t"],
        {"/direct/domain/example.test": rdap({"objectClassName": "domain", "ldhName": "example.test"})},
        stdout=b"Domain Name: example.test\n", requests=["/direct/domain/example.test"]),
    row("--json: each answer as received", ["--rdap", "--json", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": Reply(JSON_BYTES)},
        stdout=JSON_BYTES),
    row("--json with a registrar: answers one after the other", ["--rdap", "--json", "example.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/example.test": Reply(b'{"links":[{"rel":"related","type":"application/rdap+json",'
                                           b'"href":"{http}/rar/x"}]}'),
         "/rar/x": Reply(b"{}\n")},
        stdout=b'{"links":[{"rel":"related","type":"application/rdap+json","href":"{http}/rar/x"}]}\n{}\n'),
    row("verbose: bootstrap, server and URL", ["--rdap", "--verbose", "-H", "192.0.2.1"],
        {"/boot/ipv4.json": bootstrap([["192.0.2.0/24"], ["{http}/rir/"]]),
         "/rir/ip/192.0.2.1": rdap({"handle": "N"})},
        stdout=b"Fetching the bootstrap file {http}/boot/ipv4.json.\nUsing RDAP server {http}/rir/.\n"
               b"Query URL: {http}/rir/ip/192.0.2.1\n\nHandle: N\n"),

    # --- redirects ------------------------------------------------------------------
    row("a redirect is followed", ["--rdap", "as64500"],
        {"/boot/asn.json": bootstrap([["64496-64511"], ["{http}/old/"]]),
         "/old/autnum/64500": redirect("/new/autnum/64500"), "/new/autnum/64500": rdap(AUTNUM)},
        stdout=b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n",
        requests=["/boot/asn.json", "/old/autnum/64500", "/new/autnum/64500"]),
    row("a redirect loop ends the run", ["--rdap", "-h", "{http}/a/", "as1"],
        {"/a/autnum/1": redirect("{http}/b/autnum/1"), "/b/autnum/1": redirect("/a/autnum/1")},
        stderr=b"{http}/a/autnum/1: redirect loop at {http}/a/autnum/1.\n", status=2,
        requests=["/a/autnum/1", "/b/autnum/1"]),
    row("five redirects are followed", ["--rdap", "-h", "{http}/", "as1"],
        {f"/{i}autnum/1": redirect(f"/{i + 1}autnum/1") for i in range(1, 5)}
        | {"/autnum/1": redirect("/1autnum/1"), "/5autnum/1": rdap({"handle": "AS1"})},
        stdout=b"Handle: AS1\n", requests=["/autnum/1"] + [f"/{i}autnum/1" for i in range(1, 6)]),
    row("the sixth redirect ends the run", ["--rdap", "-h", "{http}/", "as1"],
        {f"/{i}autnum/1": redirect(f"/{i + 1}autnum/1") for i in range(1, 7)} | {"/autnum/1": redirect("/1autnum/1")},
        stderr=b"{http}/autnum/1: too many redirects (more than 5).\n", status=2,
        requests=["/autnum/1"] + [f"/{i}autnum/1" for i in range(1, 6)]),

    # --- failures ---------------------------------------------------------------------
    row("404: no match, status 1", ["--rdap", "nothing.test"], {"/boot/dns.json": DNS},
        stdout=b"", stderr=b"No match for nothing.test.\n", status=1),
    row("429: rate limited, with Retry-After", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": Reply(b"{}", 429, headers={"Retry-After": "120"})},
        stderr=b"{http}/reg/domain/example.test: HTTP 429 Too Many Requests: rate limited by the server; "
               b"retry after 120 seconds.\n", status=2),
    row("another status: its code and reason", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": Reply(b"", 503, "Down For Maintenance")},
        stderr=b"{http}/reg/domain/example.test: HTTP 503 Down For Maintenance.\n", status=2),
    row("the registrar's failure after the registry's answer", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": rdap(DOMAIN)},
        stdout=REGISTRY_TEXT + REGISTRY_NOTICE + REFERRAL,
        stderr=b"{http}/rar/domain/EXAMPLE.TEST: HTTP 404 Not Found.\n", status=2),
    row("truncated JSON", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": Reply(b'{"objectClassName":"domain","ldhN')},
        stdout=b"", stderr=b"{http}/reg/domain/example.test: the answer is not an RDAP JSON object.\n", status=2),
    row("truncated transfer", ["--rdap", "--json", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": Reply(b'{"a":1}', length=100)},
        stdout=b"", stderr=re.compile(rb"{http}/reg/domain/example\.test: .+\.\n"), status=2),
    row("a bootstrap file that is not JSON", ["--rdap", "example.test"],
        {"/boot/dns.json": Reply(b"<html>")},
        stderr=b"The bootstrap file {http}/boot/dns.json is not valid JSON.\n", status=2),
    row("a missing bootstrap file", ["--rdap", "example.test"], {},
        stderr=b"Cannot fetch {http}/boot/dns.json: HTTP 404 Not Found.\n", status=2),
    row("a refused connection is told in words, on Windows too", ["--rdap", "-h", f"http://127.0.0.1:{DEAD}/", "as1"],
        {}, stderr=re.compile(rf"http://127\.0\.0\.1:{DEAD}/autnum/1: (Failed to connect .*Couldn't connect to server|"
                              rf"A connection with the server could not be established \(WinHTTP error 12029\))\.\n"
                              .encode()), status=2, requests=[]),
    row("an object RDAP cannot name, with -h URL", ["--rdap", "-h", "{http}/", "a@b.test"], {},
        stderr=b'Cannot look up "a@b.test" over RDAP.\n', status=2, requests=[]),

    row("a server's own words beside the status", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": rdap(ERROR_400, status=400)},
        stdout=b"", stderr=b"{http}/reg/domain/example.test: HTTP 400 Bad Request. The server says: Bad Request: "
                           b"Request could not be understood, malformed syntax.\n", status=2),
    row("an error code unlike the status is shown", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/example.test": rdap({"errorCode": 4711, "description": ["Quota used up."]}, status=500)},
        stderr=b"{http}/reg/domain/example.test: HTTP 500 Internal Server Error. The server says: Quota used up "
               b"(error code 4711).\n", status=2),
    row("a server's words of several lines: indented under the first", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS, "/reg/domain/example.test": rdap(
            {"title": "Denied\r\nexample.test: HTTP 200 OK", "description": ["one\n\ntwo"]}, status=400)},
        stderr=b"{http}/reg/domain/example.test: HTTP 400 Bad Request. The server says: Denied\n"
               b"  example.test: HTTP 200 OK: one\n  two.\n", status=2),
    row("404 with a title: no match, and the server's words", ["--rdap", "nothing.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/nothing.test": rdap({"errorCode": 404, "title": "domain not found"}, status=404)},
        stdout=b"", stderr=b"No match for nothing.test. The server says: domain not found.\n", status=1),
    row("503: Retry-After as for 429", ["--rdap", "example.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/example.test": rdap({"title": "Maintenance"}, status=503, headers={"Retry-After": "120"})},
        stderr=b"{http}/reg/domain/example.test: HTTP 503 Service Unavailable; retry after 120 seconds. "
               b"The server says: Maintenance.\n", status=2),
    row("--json: an error answer's JSON too", ["--rdap", "--json", "nothing.test"],
        {"/boot/dns.json": DNS,
         "/reg/domain/nothing.test": Reply(b'{"errorCode":404,"title":"not found"}', 404)},
        stdout=b'{"errorCode":404,"title":"not found"}',
        stderr=b"No match for nothing.test. The server says: not found.\n", status=1),
    row("bytes that are not UTF-8: U+FFFD in text", ["--rdap", "-h", "{http}/", "H1-TEST"],
        {"/entity/H1-TEST": Reply(LATIN1_BYTES)},
        stdout="Entity Handle: H1\nEntity Roles: registrant\nEntity Name: Jos\ufffd M\ufffdller\n".encode()),
    row("bytes that are not UTF-8: as received with --json", ["--rdap", "--json", "-h", "{http}/", "H1-TEST"],
        {"/entity/H1-TEST": Reply(LATIN1_BYTES)}, stdout=LATIN1_BYTES),

    # --- options RDAP has no use for ----------------------------------------------------
    row("pass-through options and -p are named in one warning",
        ["--rdap", "-i", "mnt-by", "-B", "-p", "4343", "-h", "{http}/", "as64500"],
        {"/autnum/64500": rdap(AUTNUM)},
        stdout=b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n",
        stderr=b"Warning: RDAP lookups do not use these options: -i mnt-by -B -p 4343.\n"),
    row("no warning when the lookup goes to port 43, which uses them", ["--rdap", "-B", "example.de"],
        {"/boot/dns.json": DNS}, servers={"whois.denic.de": Serve(b"Domain: example.de\n")},
        stdout=b"Warning: RIPE flags used with a traditional server.\nDomain: example.de\n"),

    # --- URLs ---------------------------------------------------------------------------
    row("a scheme in capitals", ["--rdap", "-h", "{HTTP}/direct", "as64500"],
        {"/direct/autnum/64500": rdap(AUTNUM)},
        stdout=b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n",
        requests=["/direct/autnum/64500"]),
    row("a relative Location with only a query keeps the path", ["--rdap", "-h", "{http}/old/", "as64500"],
        {"/old/autnum/64500": redirect("?page=2"), "/old/autnum/64500?page=2": rdap(AUTNUM)},
        stdout=b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n",
        requests=["/old/autnum/64500", "/old/autnum/64500?page=2"]),
    row("a Location in capitals, with dot segments", ["--rdap", "-h", "{http}/a/b/", "as64500"],
        {"/a/b/autnum/64500": redirect("{HTTP}/a/./c/../new/64500"), "/a/new/64500": rdap(AUTNUM)},
        stdout=b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n",
        requests=["/a/b/autnum/64500", "/a/new/64500"]),
    row("a domain's ? and # are sent encoded", ["--rdap", "-h", "{http}/", "a?b#c.test"], {},
        stdout=b"", stderr=b"No match for a?b#c.test.\n", status=1, requests=["/domain/a%3Fb%23c.test"]),

    # --- time limits, shortened by their settings for tests ---------------------------
    row("an answer that trickles in ends the run", ["--rdap", "-h", "{http}/", "as64500"],
        {"/autnum/64500": Reply(json.dumps(AUTNUM).encode(), chunk=10, delay=0.1)},
        env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"}, stdout=b"",
        stderr=b"{http}/autnum/64500: too slow: the server sent fewer than 1200 bytes in 1 second.\n", status=2),
    # Each window counts afresh, whatever came before it or on average:
    # a fast start then a trickle, and bursts of 4,000 bytes 3 seconds apart
    # (more than 1,200 a second on average, none in every other window).
    *[row(f"{name} ends the request", ["--rdap", "--json", "-h", "{http}/", "as64500"],
          {"/autnum/64500": reply}, env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"}, stdout=b"", status=2,
          stderr=b"{http}/autnum/64500: too slow: the server sent fewer than 1200 bytes in 1 second.\n",
          max_seconds=5)
      for name, reply in (("a fast start then a trickle", Reply(b" " * 3000 + b"{}", burst=2500, chunk=10, delay=0.1)),
                          ("bursts with silent windows between", Reply(b" " * 40000 + b"{}", chunk=4000, delay=3.0)))],
    row("a steady answer is not cut by the speed rule", ["--rdap", "--json", "-h", "{http}/", "as64500"],
        {"/autnum/64500": Reply(b" " * 6000 + b"{}", chunk=1500, delay=0.4)},
        env={"WHOIS_TEST_LOW_SPEED_SECONDS": "1"}, stdout=b" " * 6000 + b"{}"),
    row("a request ends at its overall limit", ["--rdap", "--json", "-h", "{http}/", "as64500"],
        {"/autnum/64500": Reply(b" " * 8000 + b"{}", chunk=400, delay=0.1)},
        env={"WHOIS_TEST_RDAP_SECONDS": "1"}, stdout=b"",
        stderr=re.compile(rb"{http}/autnum/64500: .*[Tt]imed out after [0-9].*\.\n"), status=2),

    # --- no RDAP service: port 43 as without --rdap -------------------------------
    row("no service in the bootstrap: port 43", ["--rdap", "--verbose", "example.de"],
        {"/boot/dns.json": DNS}, servers={"whois.denic.de": Serve(b"Domain: example.de\n")},
        stdout=b"Fetching the bootstrap file {http}/boot/dns.json.\n"
               b"No RDAP service is known for this object: using port 43.\n"
               b'Using server whois.denic.de.\nQuery string: "example.de"\n\nDomain: example.de\n'),
    row("-h with a host name: port 43", ["--rdap", "-h", "127.0.1.1", "x"], {},
        servers={"whois.test": Serve(b"plain\n")}, stdout=b"plain\n", requests=[]),
]


def uses_sanitizers() -> bool:
    """ASan's shadow memory makes resident sizes meaningless."""
    with open(shutil.which(harness.whois_command()[0]) or harness.whois_command()[0], "rb") as f:
        return b"__asan_init" in f.read()


class HostileAnswers(unittest.TestCase):
    """Answers made to exhaust the program: the text stays under its cap, the
    memory under four times the answer beside what any lookup takes, and an
    answer over the size limit is refused."""

    FIXED_KIB = 12 * 1024  # libcurl, TLS and the program, whatever the answer
    TIME = "/usr/bin/time"  # GNU time: the peak of the program alone

    def lookup(self, body: bytes) -> tuple[bytes, bytes, int, int | None]:
        """The run's output, errors, status and peak resident size in KiB
        (None where it cannot be measured)."""
        srv = HttpServer({"/ip/192.0.2.1": Reply(body, headers={"Content-Type": RDAP_TYPE})})
        measure = not harness.under_wine() and not uses_sanitizers() and os.access(self.TIME, os.X_OK)
        with tempfile.NamedTemporaryFile() as peak:
            cmd = [self.TIME, "-f", "%M", "-o", peak.name] if measure else []
            try:
                proc = subprocess.run(cmd + harness.whois_command() + ["--rdap", "-h", srv.origin + "/", "192.0.2.1"],
                                      env=harness.base_env({}), stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=60)
            finally:
                srv.stop()
            kib = int(peak.read().split()[-1]) if measure else None
        return proc.stdout, proc.stderr, proc.returncode, kib

    def assert_peak_bounded(self, kib: int | None, body: bytes) -> None:
        if kib is not None:
            self.assertLess(kib, self.FIXED_KIB + 4 * len(body) // 1024)

    def test_long_multi_line_values(self) -> None:
        # About 1.4 MB: a label of 100 kB, values of 100,000 lines, and more
        # fields than the text cap lets through.
        body = json.dumps({"objectClassName": "domain", "events": [
            {"eventAction": "x" * 100_000, "eventDate": "ab\n" * 100_000}],
            "status": ["s" * 40] * 14_000,
            "remarks": [{"title": "t", "description": ["l\n" * 25_000] * 4}]}).encode()
        self.assertGreater(len(body), 1_000_000)
        out, err, status, kib = self.lookup(body)
        self.assertEqual((0, b""), (status, err))
        self.assertLess(len(out), (1 << 20) + 100)
        # The event's label once, its value's other lines indented under it.
        labelled = [line for line in out.split(b"\n") if line.startswith(b"X")]
        self.assertEqual(1, len(labelled))
        self.assertTrue(labelled[0].startswith(b"Xxxx") and labelled[0].endswith(b": ab"), labelled[0][-20:])
        self.assertIn(b"\n" + b" " * 32 + b"ab\n", out)
        self.assertIn(b"[value cut at 16 KiB]\n", out)
        self.assertTrue(out.endswith(b"[text cut at 1024 KiB: the rest of this answer is not shown]\n"), out[-100:])
        self.assert_peak_bounded(kib, body)

    def test_many_small_values(self) -> None:
        # Each shape just under the size limit, all read: values of no use
        # are passed over, numbers shown up to the text cap.
        size = (4 << 20) - 100
        shapes = {b"{}": b"", b"[]": b"", b"0": b"Status: 0\n", b'"aaaaaaaaaaaaaaaa"': b"Status: aaaa"}
        for item, shown in shapes.items():
            with self.subTest(item=item):
                body = b'{"objectClassName":"domain","status":[' + b",".join([item] * (size // (len(item) + 1)))
                body += b"]}"
                out, err, status, kib = self.lookup(body)
                self.assertEqual((0, b""), (status, err))
                self.assertTrue(out.startswith(shown), out[:40])
                self.assert_peak_bounded(kib, body)
        members = b'{"x":{' + b",".join(b'"%07d":0' % i for i in range(size // 12)) + b"}}"
        out, err, status, kib = self.lookup(members)
        self.assertEqual((0, b"", b""), (status, err, out))
        self.assert_peak_bounded(kib, members)

    def test_nesting_too_deep_to_index(self) -> None:
        body = b"[" * 1_700_000 + b"]" * 1_700_000
        out, err, status, kib = self.lookup(body)
        self.assertEqual((2, b""), (status, out))
        self.assertRegex(err, rb"/ip/192\.0\.2\.1: the answer holds too many values to show \(more than 3 times "
                              rb"its size once read\)\.\n\Z")
        self.assert_peak_bounded(kib, body)

    def test_over_the_size_limit(self) -> None:
        out, err, status, _ = self.lookup(b'{"handle":"' + b"x" * (4 << 20) + b'"}')
        self.assertEqual((2, b""), (status, out))
        self.assertRegex(err, rb"/ip/192\.0\.2\.1: answer larger than 4 MiB\.\n\Z")


class BootstrapCache(unittest.TestCase):
    """The cache lives in $XDG_CACHE_HOME (Linux rows: Wine has its own
    %LOCALAPPDATA%)."""

    def setUp(self) -> None:
        if harness.under_wine():
            self.skipTest("XDG_CACHE_HOME is not the Windows cache folder")
        self.cache = tempfile.mkdtemp(prefix="whois-rdap-cache-")
        self.addCleanup(shutil.rmtree, self.cache, True)

    def routes(self, cache_control: str = "max-age=600") -> dict[str, Reply]:
        boot = bootstrap([["64496-64511"], ["{http}/rir/"]])
        boot.headers["Cache-Control"] = cache_control
        return {"/boot/asn.json": boot, "/rir/autnum/64500": rdap(AUTNUM)}

    def lookups(self, routes: dict[str, Reply], runs: int, cache: str | None = None,
                between: Callable[[int], None] | None = None) -> list[list[str]]:
        """Runs the same lookup against one server; between(run) may change
        the scene after each run. Returns the paths asked in each run."""
        srv = HttpServer(routes)
        asked = []
        try:
            env = {"WHOIS_RDAP_BOOTSTRAP": srv.boot, "XDG_CACHE_HOME": cache or self.cache}
            for run in range(runs):
                before = len(srv.requests)
                out, err, status = harness.run_whois(["--rdap", "as64500"], env)
                self.assertEqual((0, b""), (status, err))
                self.assertIn(b"Name: EXAMPLE-AS\n", out)
                asked.append(srv.paths()[before:])
                if between:
                    between(run)
        finally:
            srv.stop()
        return asked

    def cached_files(self) -> list[str]:
        return [os.path.join(d, f) for d, _, fs in os.walk(self.cache) for f in fs]

    def test_fresh_file_is_used_without_asking(self) -> None:
        asked = self.lookups(self.routes(), 2)
        self.assertEqual([["/boot/asn.json", "/rir/autnum/64500"], ["/rir/autnum/64500"]], asked)
        self.assertEqual(1, len(self.cached_files()))

    def test_stale_file_is_fetched_again(self) -> None:
        def age(_run: int) -> None:
            # The first line holds its end of life: a minute ago.
            ended = str(int(time.time()) - 60).encode()
            for path in self.cached_files():
                data = open(path, "rb").read()
                with open(path, "wb") as f:
                    f.write(re.sub(rb"^(\S+) \d+", rb"\1 " + ended, data))

        asked = self.lookups(self.routes(), 2, between=age)
        self.assertEqual([["/boot/asn.json", "/rir/autnum/64500"]] * 2, asked)

    def test_headers_that_forbid_keeping_it(self) -> None:
        asked = self.lookups(self.routes("no-store"), 2)
        self.assertEqual([["/boot/asn.json", "/rir/autnum/64500"]] * 2, asked)
        self.assertEqual([], self.cached_files())

    def test_unwritable_cache_is_no_error(self) -> None:
        blocker = os.path.join(self.cache, "file")
        open(blocker, "w").close()
        asked = self.lookups(self.routes(), 2, cache=os.path.join(blocker, "below"))
        self.assertEqual([["/boot/asn.json", "/rir/autnum/64500"]] * 2, asked)


class MissingLibraries(unittest.TestCase):
    """libcurl and libidn2 are opened when first needed: without them a run
    that needs one ends with a clear message, and any other run is untouched.
    The library is hidden by mounting /dev/null over it in this namespace."""

    @staticmethod
    def library_path(soname: str) -> str | None:
        out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.strip().startswith(soname + " ") and "=>" in line:
                return os.path.realpath(line.split("=>", 1)[1].strip())
        return None

    def without(self: unittest.TestCase, soname: str, args: list[str]) -> tuple[bytes, bytes, int]:
        """A run with the library hidden (a method that other suites borrow)."""
        if harness.under_wine():
            self.skipTest("the Windows program links its libraries")
        path = MissingLibraries.library_path(soname)
        if path is None:
            self.skipTest(f"{soname} is not installed")
        subprocess.run(["mount", "--bind", "/dev/null", path], check=True)
        try:
            return harness.run_whois(args)
        finally:
            subprocess.run(["umount", path], check=True)

    def test_rdap_without_libcurl(self) -> None:
        out, err, status = self.without("libcurl.so.4", ["--rdap", "-h", "http://127.0.0.1:9/", "as1"])
        self.assertEqual((2, b""), (status, out))
        self.assertIn(b"RDAP needs libcurl (libcurl.so.4, in the package libcurl4): ", err)

    def test_idn_without_libidn2(self) -> None:
        out, err, status = self.without("libidn2.so.0", ["--idn", "-h", "127.0.0.1", "b\u00fccher.test"])
        self.assertEqual((2, b""), (status, out))
        self.assertIn(b"IDN needs libidn2 (libidn2.so.0): ", err)

    def test_other_runs_need_neither(self) -> None:
        for soname in ("libcurl.so.4", "libidn2.so.0"):
            out, err, status = self.without(soname, ["--version"])
            self.assertEqual(0, status, err)
            self.assertTrue(err.startswith(b"Version "), err)


class Https(unittest.TestCase):
    """Certificates are always checked; a CA file adds trust for the test."""

    dir: str  # the certificates, made in setUpClass
    context: ssl.SSLContext  # the server's side, with its certificate

    @classmethod
    def setUpClass(cls) -> None:
        if harness.under_wine():
            raise unittest.SkipTest("HTTPS rows run on Linux only")
        if shutil.which("openssl") is None:
            raise unittest.SkipTest("needs the openssl command")
        cls.dir = tempfile.mkdtemp(prefix="whois-rdap-tls-")
        d = cls.dir

        def openssl(*args: str) -> None:
            subprocess.run(["openssl", *args], check=True, capture_output=True, timeout=60)

        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=whois test CA",
                "-keyout", f"{d}/ca.key", "-out", f"{d}/ca.pem")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                "-keyout", f"{d}/server.key", "-out", f"{d}/server.csr")
        with open(f"{d}/ext.cnf", "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        openssl("x509", "-req", "-in", f"{d}/server.csr", "-CA", f"{d}/ca.pem", "-CAkey", f"{d}/ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", f"{d}/ext.cnf", "-out", f"{d}/server.pem")
        cls.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        cls.context.load_cert_chain(f"{d}/server.pem", f"{d}/server.key")

    @classmethod
    def tearDownClass(cls) -> None:
        shutil.rmtree(cls.dir, ignore_errors=True)

    def lookup(self, env: dict[str, str], routes: dict[str, Reply] | None = None,
               options: tuple[str, ...] = ("--rdap",)) -> tuple[HttpServer, bytes, bytes, int]:
        srv = HttpServer(routes or {"/rir/autnum/64500": rdap(AUTNUM)}, tls=self.context)
        try:
            out, err, status = harness.run_whois([*options, "-h", srv.origin + "/rir/", "as64500"], env)
        finally:
            srv.stop()
        return srv, out, err, status

    def test_untrusted_certificate_fails(self) -> None:
        srv, out, err, status = self.lookup({})
        self.assertEqual(2, status)
        self.assertEqual(b"", out)
        self.assertRegex(err, rb"^https://127\.0\.0\.1:\d+/rir/autnum/64500: .*certificate.*\.\n\Z")

    def test_registrar_over_http_is_not_followed(self) -> None:
        plain = HttpServer({"/rar/domain/example.test": rdap(REGISTRAR)})
        srv = HttpServer({"/reg/domain/example.test": rdap(dict(DOMAIN, links=[
            link("related", plain.origin + "/rar/domain/example.test")]))}, tls=self.context)
        try:
            out, err, status = harness.run_whois(["--rdap", "-h", srv.origin + "/reg/", "example.test"],
                                                 {"WHOIS_RDAP_CA_FILE": f"{self.dir}/ca.pem"})
        finally:
            srv.stop()
            plain.stop()
        self.assertEqual((0, REGISTRY_TEXT + REGISTRY_NOTICE), (status, out))
        self.assertEqual(f"Not following the referral to {plain.origin}/rar/domain/example.test: "
                         "it is not https.\n".encode(), err)
        self.assertEqual([], plain.requests)

    def test_redirect_to_plain_http_is_refused(self) -> None:
        plain = HttpServer({"/rir/autnum/64500": rdap(AUTNUM)})
        self.addCleanup(plain.stop)
        srv, out, err, status = self.lookup({"WHOIS_RDAP_CA_FILE": f"{self.dir}/ca.pem"},
                                            {"/rir/autnum/64500": redirect(plain.origin + "/rir/autnum/64500")})
        self.assertEqual((2, b"", []), (status, out, plain.paths()))
        self.assertEqual(f"{srv.origin}/rir/autnum/64500: redirect to {plain.origin}/rir/autnum/64500 refused.\n",
                         err.decode())

    def test_ca_file_adds_trust(self) -> None:
        # -h https://... goes over RDAP with or without --rdap.
        for options in (("--rdap",), ()):
            with self.subTest(options=options):
                srv, out, err, status = self.lookup({"WHOIS_RDAP_CA_FILE": f"{self.dir}/ca.pem"}, options=options)
                self.assertEqual((0, b""), (status, err))
                self.assertEqual(b"Name: EXAMPLE-AS\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n",
                                 out)


if __name__ == "__main__":
    harness.main(CASES, netns=True)
