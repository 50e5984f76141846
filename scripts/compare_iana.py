"""Holds the built-in tables against IANA's listing in data/iana/ and prints
every difference. A difference listed in ON_PURPOSE, with its reason, is
shown and accepted; any other fails, and so does an ON_PURPOSE entry that no
longer matches a difference (the table or the listing changed under it).

Usage: compare_iana.py TABLE_CHOICES [DATA_DIR]
TABLE_CHOICES is the tool built from tests/table_choices.cpp
(build/release/tests/table_choices); CTest runs it as the test iana_tables.

What agrees with IANA:
- a top-level domain whose row names a host: IANA lists that host;
- one whose row says "no whois server" or names a web page only: IANA lists
  neither a port-43 server nor an RDAP service for it;
- one without a row: always, since the run then asks IANA itself;
- an AS number the tables give a registry: IANA's bootstrap gives the same
  regional registry, or lists no registry for it (national and military
  registries count as the regional registry above them);
- a /8 that the IPv4 rows of /8 or wider give a registry: IANA's bootstrap
  gives the same regional registry.

To follow a newer listing, put its files in data/iana/ in place of the old
ones (same names but for the date), date the README there, run this, and
change the rows it names.
"""

from __future__ import annotations

import json
import pathlib
import subprocess
import sys
from typing import NamedTuple

DATA = pathlib.Path(__file__).resolve().parent.parent / "data" / "iana"

# Differences kept on purpose, each with its reason, keyed as printed.
# After a refresh, a row that no longer fits IANA is changed, not listed.
ON_PURPOSE: dict[str, str] = {
    ".com: code:4": "thin registry: asked with '=' at the registry, then at the registrar it names",
    ".net: code:4": "thin registry, as .com",
    ".org: code:7": "thin registry of .org, asked in its own dialect",
    ".cc: code:9": "thin registry of .cc, asked as .com",
    # AS numbers of early registrations, moved to the registry of their
    # region after IANA gave the block to another.
    "AS1101-AS1200: whois.ripe.net": "European networks' numbers in a block IANA gave ARIN",
    "AS1299-AS1299: whois.ripe.net": "a European network's number in a block IANA gave ARIN",
    "AS2497-AS2528: whois.nic.ad.jp": "JPNIC's numbers in a block IANA gave ARIN",
    "AS26592-AS26623: whois.lacnic.net": "LACNIC's numbers in a block IANA gave ARIN",
    "AS30980-AS30999: whois.afrinic.net": "AfriNIC's numbers in a block IANA gave the RIPE NCC",
    "AS34515-AS34519: whois.afrinic.net": "AfriNIC's numbers in a block IANA gave the RIPE NCC",
    # The address rows were not yet brought up to IANA's listing.
    "197.0.0.0/8: whois.arin.net": "in ARIN's 196.0.0.0/6 row; not yet moved to AfriNIC's",
}
# The /8s of the early space (ARIN's 0.0.0.0/1 and 128.0.0.0/2 rows) that
# IANA has since given another registry; the address rows were not yet
# brought up to IANA's listing.
EARLY_SPACE_ELSEWHERE = [1, 2, 5, 14, 25, 27, 31, 36, 37, 39, 42, 46, 49, 51, 53, 57, 141, 150, 151, 153, 154, 163,
                         171, 175, 176, 177, 178, 179, 180, 181, 182, 183, 185, 191]
ON_PURPOSE |= {f"{octet}.0.0.0/8: whois.arin.net": "early space under ARIN's catch-all row"
               for octet in EARLY_SPACE_ELSEWHERE}

# The regional registry that answers for each address and AS server of the
# tables: national registries and the military NIC lie in one's region.
REGIONAL = {
    "whois.v6nic.net": "apnic",
    "whois.arin.net": "arin",
    "whois.nic.mil": "arin",
    "whois.ripe.net": "ripe",
    "whois.apnic.net": "apnic",
    "whois.nic.ad.jp": "apnic",
    "whois.kr": "apnic",
    "whois.lacnic.net": "lacnic",
    "whois.afrinic.net": "afrinic",
}


class Listing(NamedTuple):
    whois: dict[str, str]  # top-level label: port-43 host
    rdap: set[str]  # top-level labels with an RDAP service
    as_blocks: list[tuple[int, int, str]]  # first, last, regional registry
    slash8s: dict[int, str]  # first octet: regional registry


def only_file(data: pathlib.Path, stem: str) -> pathlib.Path:
    """The one file of data/iana/ whose name begins with stem."""
    found = sorted(data.glob(stem + "_*.json"))
    if len(found) != 1:
        sys.exit(f"{data}: expected one {stem}_DATE.json, found {len(found)}")
    return found[0]


def registry_of(urls: list[str]) -> str:
    """The regional registry whose RDAP service the URLs name."""
    for name in ("arin", "ripe", "apnic", "lacnic", "afrinic"):
        if any(name in url for url in urls):
            return name
    return "unknown: " + " ".join(urls)


def read_listing(data: pathlib.Path) -> Listing:
    whois = json.loads(only_file(data, "iana-rootdb-whois").read_text())
    rdap = set(json.loads(only_file(data, "iana-rdap-dns").read_text()))
    blocks = []
    for ranges, urls in json.loads(only_file(data, "iana-rdap-asn").read_text()):
        blocks += [(first, last, registry_of(urls)) for first, last in ranges]
    slash8s = {int(prefix.split(".")[0]): registry_of(urls)
               for prefix, urls in json.loads(only_file(data, "iana-rdap-ipv4").read_text()).items()}
    return Listing(whois, rdap, sorted(blocks), slash8s)


def domain_difference(label: str, choice: str, listing: Listing) -> str | None:
    """How the table's choice for a top-level domain differs from IANA's
    listing, or None when they agree."""
    host = listing.whois.get(label)
    if choice == "code:5" or choice == host:
        return None
    if choice == "code:3" or choice.startswith("web:"):
        if host:
            return f"IANA lists {host}"
        return "IANA lists an RDAP service" if label in listing.rdap else None
    if host:
        return f"IANA lists {host}"
    return "IANA lists no port-43 server" + (" (RDAP only)" if label in listing.rdap else " and no RDAP service")


def as_differences(first: int, last: int, choice: str, listing: Listing) -> list[tuple[str, str]]:
    """The parts of a run of AS numbers where IANA's block names another
    regional registry than the table's server."""
    if choice.startswith("code:"):
        return []
    ours = REGIONAL.get(choice, "unknown")
    found = []
    for low, high, registry in listing.as_blocks:
        a, b = max(first, low), min(last, high)
        if a <= b and registry != ours:
            found.append((f"AS{a}-AS{b}: {choice}", f"IANA's block AS{low}-AS{high} is {registry}'s"))
    return found


def slash8_difference(octet: int, choice: str, listing: Listing) -> tuple[str, str] | None:
    """How the registry of a /8 differs from IANA's, when a row gives it."""
    registry = listing.slash8s.get(octet)
    if choice.startswith("code:") or registry is None:
        return None
    if REGIONAL.get(choice, "unknown") == registry:
        return None
    return f"{octet}.0.0.0/8: {choice}", f"IANA gives it to {registry}"


def differences(tool: str, listing: Listing) -> list[tuple[str, str]]:
    """Every difference, as (key, what IANA says)."""
    labels = sorted(set(listing.whois) | listing.rdap)
    out = subprocess.run([tool], input="\n".join(labels) + "\n", capture_output=True, text=True, check=True).stdout
    found: list[tuple[str, str]] = []
    for line in out.splitlines():
        kind, *fields = line.split("\t")
        if kind == "tld":
            label, choice = fields
            why = domain_difference(label, choice, listing)
            if why:
                found.append((f".{label}: {choice}", why))
        elif kind == "as":
            found += as_differences(int(fields[0]), int(fields[1]), fields[2], listing)
        elif kind == "v4":
            v4 = slash8_difference(int(fields[0]), fields[1], listing)
            found += [v4] if v4 else []
    if not any(line.startswith("as\t") for line in out.splitlines()):
        sys.exit(f"{tool} printed no AS numbers; has its output changed?")
    return found


def main(argv: list[str]) -> int:
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    data = pathlib.Path(argv[2]) if len(argv) == 3 else DATA
    found = differences(argv[1], read_listing(data))
    failed = 0
    for key, why in found:
        if key in ON_PURPOSE:
            print(f"kept  {key}: {why} ({ON_PURPOSE[key]})")
        else:
            print(f"DIFF  {key}: {why}")
            failed += 1
    for key in sorted(set(ON_PURPOSE) - {key for key, _ in found}):
        print(f"STALE {key}: kept on purpose, but no longer a difference")
        failed += 1
    print(f"{failed} difference(s) not kept on purpose" if failed else "The tables agree with IANA's listing.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
