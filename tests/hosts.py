"""Each WHOIS server host is spelled once in src/. Designators are compared
as exact strings, so a host written twice can drift into two servers. A host
is either a constant of selection/servers.h or written in the one table row
that names it; fails when any such host appears as a string literal again.

Usage: hosts.py SRC (CTest runs it).
"""

import pathlib
import re
import sys

CONSTANT = re.compile(r'^inline constexpr std::string_view \w+ = "([^"]+)";', re.MULTILINE)
ROW_HOST = re.compile(r',\s*"([^"]+)"\s*\}')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def main(src: pathlib.Path) -> int:
    selection = src / "selection"
    hosts = set(CONSTANT.findall((selection / "servers.h").read_text()))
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
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
