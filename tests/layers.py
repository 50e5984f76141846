"""The source folders depend one way: front -> route -> (port43 | rdap) ->
selection -> base -> port, where port43 and rdap are peers: neither may use
the other. Fails when a library uses a symbol that only a library above it
or a peer of it (or none of the others) defines, or when a file of one
folder includes a header of a folder above it or of a peer: an inline
function or variable of a header leaves no symbol behind, so only its
#include shows the use.

Usage: layers.py SRC NM LAYER... (lowest layer first; CTest runs it). A
layer is one library, or peers joined by "+" arguments: A + B. Each
library is named after its folder of SRC (libwhois_port.a: port/).
"""

import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def symbols(nm: str, lib: str, flag: str) -> set[str]:
    out = subprocess.run([nm, flag, "--format=posix", lib], check=True,
                         capture_output=True, text=True).stdout
    # posix format: "name type [value size]"; member headers end with ":".
    return {line.split()[0] for line in out.splitlines()
            if line.strip() and not line.endswith(":")}


def folder_of(lib: str) -> str:
    name = os.path.basename(lib)
    return re.sub(r"^(lib)?whois_|\.(a|lib)$", "", name)


def ranks(args: list[str]) -> dict[str, int]:
    """Each library's layer, lowest 0, from the arguments: "+" joins peers."""
    rank: dict[str, int] = {}
    layer = -1
    joined = False
    for arg in args:
        if arg == "+":
            joined = True
            continue
        if not joined:
            layer += 1
        rank[arg] = layer
        joined = False
    return rank


def where(lower: int, higher: int) -> str:
    return "a peer of it" if lower == higher else "a layer above it"


def wrong_symbols(nm: str, rank: dict[str, int]) -> int:
    """Symbols a library takes from a library above it or from a peer."""
    libs = list(rank)
    defined = {lib: symbols(nm, lib, "--defined-only") for lib in libs}
    wrong = 0
    for lib in libs:
        for name in sorted(symbols(nm, lib, "--undefined-only")):
            owners = [o for o in libs if name in defined[o]]
            if not owners or lib in owners:
                continue
            owner = min(owners, key=lambda o: rank[o])
            if rank[owner] >= rank[lib]:
                print(f"{lib} uses {name} from {owner}, {where(rank[lib], rank[owner])}")
                wrong += 1
    return wrong


def wrong_includes(src: str, rank: dict[str, int]) -> int:
    """#include "folder/file.h" naming a folder above the including one, or a peer."""
    wrong = 0
    for folder in rank:
        for root, _, files in os.walk(os.path.join(src, folder)):
            for file in sorted(files):
                path = os.path.join(root, file)
                with open(path, encoding="utf-8") as fh:
                    text = fh.read()
                for included in INCLUDE.findall(text):
                    top = included.split("/")[0]
                    if "/" not in included or top == folder or top not in rank:
                        continue
                    if rank[top] >= rank[folder]:
                        print(f"{os.path.relpath(path, src)} includes {included}, "
                              f"{where(rank[folder], rank[top])}")
                        wrong += 1
    return wrong


def main() -> int:
    src, nm, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    libs = ranks(args)
    folders = {folder_of(lib): r for lib, r in libs.items()}
    wrong = wrong_symbols(nm, libs) + wrong_includes(src, folders)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
