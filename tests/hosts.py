"""Each WHOIS server host is spelled once in src/. Designators are compared
as exact strings, so a host written twice can drift into two servers. A host
is either a constant of selection/servers.h or written in the one table row
that names it; fails when any such host appears as a string literal again,
and when a constant is named nowhere, or only by one table row (the host
then belongs in that row).

Usage: hosts.py SRC (CTest runs it); the tests are read from SRC/../tests.
"""

import pathlib
import re
import sys

CONSTANT = re.compile(r'^inline constexpr std::string_view (\w+) = "([^"]+)";', re.MULTILINE)
ROW_HOST = re.compile(r',\s*"([^"]+)"\s*\}')
USE = re.compile(r"\b(?:servers|s)::(\w+)\b")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def main(src: pathlib.Path) -> int:
    selection = src / "selection"
    constants = dict(CONSTANT.findall((selection / "servers.h").read_text()))
    hosts = set(constants.values())
    hosts |= set(ROW_HOST.findall((selection / "tables.cpp").read_text()))
    if not hosts:
        print("hosts.py: no hosts found; has the layout of the tables changed?")
        return 1
    spelled: dict[str, list[str]] = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for literal in LITERAL.findall(path.read_text(errors="replace")):
            if literal in hosts:
                spelled.setdefault(literal, []).append(str(path.relative_to(src)))
    twice = {h: where for h, where in spelled.items() if len(where) > 1}
    for host, where in sorted(twice.items()):
        print(f"{host} is spelled {len(where)} times: {', '.join(where)}; name it once in selection/servers.h")
    unshared = constants_used_once(src, constants)
    for name in unshared:
        print(f"servers::{name} ({constants[name]}) is named {unshared[name]}")
    return 1 if twice or unshared else 0


def constants_used_once(src: pathlib.Path, constants: dict[str, str]) -> dict[str, str]:
    """The constants of servers.h that nothing names, or only one row of
    tables.cpp: name, and where it is named."""
    uses: dict[str, list[str]] = {name: [] for name in constants}
    sources = [p for d in (src, src.parent / "tests") for p in sorted(d.rglob("*")) if p.suffix in (".h", ".cpp")]
    for path in sources:
        for name in USE.findall(path.read_text(errors="replace")):
            if name in uses:
                uses[name].append(path.name)
    found = {}
    for name, where in uses.items():
        if not where:
            found[name] = "nowhere; drop it"
        elif where == ["tables.cpp"]:
            found[name] = "only by one table row; write the host in that row"
    return found


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
