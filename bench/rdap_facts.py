#!/usr/bin/env python3
"""Counts, for each recorded RDAP answer in a folder, the facts a user looks
for that the answer holds and how many of them the program shows, labelled.

    bench/rdap_facts.py BUILD/whois FOLDER [--list]

Each answer is served from a local HTTP server inside a private network
namespace and looked up with `--rdap -h URL`. A fact is shown when a line
with its label (or that line's continuation lines) holds its value; it is
wrong when it shows up under a label that says something else (a fax as a
phone). Error answers (`*--error-*`) are left out: they are not rendered.
--list prints each fact that is not shown.
"""
from __future__ import annotations

import json
import os
import re
import subprocess
import sys
from collections import defaultdict
from typing import Any

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402  (namespace entry, shared with the e2e suites)
from http_server import RDAP_TYPE, HttpServer, Reply  # noqa: E402

ENTITY = r"(entity |abuse )?"
Json = Any  # a value as json.loads gives it
Fact = tuple[str, str, "str | None"]  # label regex, value, wrong-label regex or None


def words(text: object) -> str:
    """Whitespace collapsed; control bytes count as blanks."""
    return " ".join(re.sub(r"[\x00-\x1f\x7f]", " ", str(text)).split())


def event_label(action: object) -> str:
    return r"(entity )?" + re.escape(words(action)) + r"( by .*)?"


class Facts:
    def __init__(self) -> None:
        self.items: list[Fact] = []

    def add(self, label: str, value: Json, wrong: str | None = None) -> None:
        if isinstance(value, bool):
            value = "signed" if value else "unsigned"
        if isinstance(value, (str, int)) and words(value):
            self.items.append((label, words(value), wrong))


def texts(f: Facts, j: Json, key: str, label: str) -> None:
    for item in j.get(key) or []:
        if not isinstance(item, dict):
            continue
        title = item.get("title", "")
        is_redaction = "redacted" in str(title).lower()
        lab = r"(entity )?(redacted)" if is_redaction else label
        f.add(lab, title)
        for line in item.get("description") or []:
            f.add(lab, line)


def vcard(f: Facts, entity: Json, abuse: bool) -> None:
    card = entity.get("vcardArray")
    if not isinstance(card, list) or len(card) < 2:
        return
    prefix = "abuse " if abuse else ENTITY
    for prop in card[1]:
        if not isinstance(prop, list) or len(prop) < 4:
            continue
        name, params, value = str(prop[0]).lower(), prop[1] or {}, prop[3]
        types: list[str] = []
        for k, v in params.items():
            if k.lower() == "type":
                types += [str(t).lower() for t in (v if isinstance(v, list) else [v])]
        if name == "fn":
            f.add(prefix + "name", value)
        elif name == "org":
            f.add(prefix + "organi[sz]ation", value if isinstance(value, str) else next(
                (p for p in value if isinstance(p, str) and p), ""))
        elif name == "email":
            f.add(prefix + "email", value)
        elif name == "tel":
            v = re.sub(r"^tel:", "", str(value))
            if "fax" in types:
                f.add(prefix + "fax", v, wrong=prefix + "phone")
            else:
                f.add(prefix + "phone", v, wrong=prefix + "fax")
        elif name == "adr":
            lab = next((v for k, v in params.items() if k.lower() == "label"), "")
            first = str(lab).split("\n")[0] if lab else ""
            if not first and isinstance(value, list):
                flat = [p for part in value for p in (part if isinstance(part, list) else [part])]
                first = next((p for p in flat if isinstance(p, str) and p.strip()), "")
            f.add(prefix + "address", first)


def common(f: Facts, j: Json, entity: bool) -> None:
    pre = ENTITY if entity else ""
    for s in j.get("status") or []:
        f.add(pre + "status", s)
    for e in j.get("events") or []:
        if isinstance(e, dict):
            f.add(event_label(e.get("eventAction", "")), e.get("eventDate", ""))
    for p in j.get("publicIds") or []:
        if isinstance(p, dict):
            f.add(pre + r"(registrar iana id|public id)", p.get("identifier", ""))
    f.add(pre + "port 43 server", j.get("port43", ""))
    texts(f, j, "remarks", pre + "remark")
    for r in j.get("redacted") or []:
        name = r.get("name") or {}
        f.add("redacted", name.get("description") or name.get("type") or "")


def entity_facts(f: Facts, e: Json) -> None:
    if not isinstance(e, dict):
        return
    abuse = "abuse" in [str(r).lower() for r in e.get("roles") or []]
    f.add(ENTITY + "handle", e.get("handle", ""))
    for r in e.get("roles") or []:
        f.add(ENTITY + "roles", r)
    vcard(f, e, abuse)
    common(f, e, True)
    for n in e.get("entities") or []:
        entity_facts(f, n)


def answer_facts(j: Json) -> list[Fact]:
    f = Facts()
    kind = j.get("objectClassName")
    if kind == "entity":
        entity_facts(f, j)
        texts(f, j, "notices", "notice")
        return f.items
    ldh = j.get("ldhName", "")
    f.add("(domain name|name server|name)", ldh)
    if words(j.get("unicodeName", "")).lower() != words(ldh).lower():
        f.add("unicode name", j.get("unicodeName", ""))
    f.add("name", j.get("name", ""))
    f.add("handle", j.get("handle", ""))
    for key, label in [("startAddress", "start address"), ("endAddress", "end address"),
                       ("ipVersion", "ip version"), ("startAutnum", "start autnum"),
                       ("endAutnum", "end autnum"), ("type", "type"), ("country", "country"),
                       ("parentHandle", "parent handle")]:
        f.add(label, j.get(key, ""))
    for c in j.get("cidr0_cidrs") or []:
        prefix = c.get("v4prefix") or c.get("v6prefix")
        if prefix:
            f.add("cidr", f"{prefix}/{c.get('length')}")
    for ns in j.get("nameservers") or []:
        f.add("name server", ns.get("ldhName", ""))
        for family in ("v4", "v6"):
            for a in (ns.get("ipAddresses") or {}).get(family) or []:
                f.add("ip address", a)
    for family in ("v4", "v6"):
        for a in (j.get("ipAddresses") or {}).get(family) or []:
            f.add("ip address", a)
    dns = j.get("secureDNS") or {}
    f.add("dnssec", dns.get("delegationSigned", ""))
    for ds in dns.get("dsData") or []:
        f.add("ds data", f"{ds.get('keyTag')} {ds.get('algorithm')} {ds.get('digestType')} {ds.get('digest')}")
    for dk in dns.get("keyData") or []:
        f.add("dnskey data", f"{dk.get('flags')} {dk.get('protocol')} {dk.get('algorithm')} {dk.get('publicKey')}")
    common(f, j, False)
    for e in j.get("entities") or []:
        entity_facts(f, e)
    texts(f, j, "notices", "notice")
    return f.items


def records(text: str) -> list[tuple[str, str]]:
    """(label, value text) for each labelled line with its continuation lines."""
    out: list[tuple[str, list[str], int]] = []
    for line in text.split("\n"):
        indent = len(line) - len(line.lstrip(" "))
        m = re.match(r"\s*([^:]+?): (.*)$", line)
        if out and (indent >= out[-1][2] + 4 or not m):
            out[-1][1].append(line.strip())
        elif m:
            out.append((m.group(1).lower(), [m.group(2)], indent))
    return [(label, words(" ".join(v))) for label, v, _ in out]


def measure(recs: list[tuple[str, str]], items: list[Fact]) -> tuple[int, list[tuple[str, str]], int]:
    shown, wrong = 0, 0
    missing: list[tuple[str, str]] = []
    for label, value, bad in items:
        if any(re.fullmatch(label, lab, re.I) and value.lower() in text.lower() for lab, text in recs):
            shown += 1
            continue
        missing.append((label, value))
        if bad and any(re.fullmatch(bad, lab, re.I) and value in text for lab, text in recs):
            wrong += 1
    return shown, missing, wrong


def main() -> None:
    harness.enter_namespace()
    harness.setup_namespace()
    program, folder = sys.argv[1], sys.argv[2]
    totals: defaultdict[str, list[int]] = defaultdict(lambda: [0, 0, 0])
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith((".md", ".txt")) or "--error-" in name:
            continue
        with open(path, "rb") as fh:
            body = fh.read()
        items = answer_facts(json.loads(body))
        srv = HttpServer({"/ip/192.0.2.1": Reply(body, headers={"Content-Type": RDAP_TYPE})})
        run = subprocess.run([program, "--rdap", "-h", srv.origin + "/", "192.0.2.1"], capture_output=True,
                             timeout=20, env=dict(os.environ, XDG_CACHE_HOME="/nonexistent"))
        srv.stop()
        shown, missing, wrong = measure(records(run.stdout.decode("utf-8", "replace")), items)
        family = name.split("--")[1].split("-")[0]
        for t in (totals[family], totals["all"]):
            t[0] += len(items)
            t[1] += shown
            t[2] += wrong
        print(f"{name}: {shown}/{len(items)} shown, {wrong} wrong")
        if "--list" in sys.argv:
            for label, value in missing:
                print(f"    not shown: [{label}] {value[:70]}")
    for family, (present, shown, wrong) in sorted(totals.items()):
        print(f"{family}: {shown}/{present} facts shown ({100 * shown / max(present, 1):.0f} %), {wrong} wrong")


if __name__ == "__main__":
    main()
