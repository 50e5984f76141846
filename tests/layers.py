"""The source folders depend one way: front -> query -> selection -> base
-> port. Fails when a library uses a symbol that only a library above it
(or none of the others) defines, or when a file of one folder includes a
header of a folder above it: an inline function or variable of a header
leaves no symbol behind, so only its #include shows the use.

Usage: layers.py SRC NM LIBRARY... (lowest layer first; CTest runs it).
Each library is named after its folder of SRC (libwhois_port.a: port/).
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


def upward_symbols(nm: str, libs: list[str]) -> int:
    defined = [symbols(nm, lib, "--defined-only") for lib in libs]
    wrong = 0
    for i, lib in enumerate(libs):
        for name in sorted(symbols(nm, lib, "--undefined-only")):
            owners = [j for j, d in enumerate(defined) if name in d]
            if owners and min(owners) > i:
                print(f"{lib} uses {name} from {libs[min(owners)]}, a layer above it")
                wrong += 1
    return wrong


def upward_includes(src: str, folders: list[str]) -> int:
    """#include "folder/file.h" naming a folder above the including one."""
    rank = {f: i for i, f in enumerate(folders)}
    wrong = 0
    for folder in folders:
        for root, _, files in os.walk(os.path.join(src, folder)):
            for file in sorted(files):
                path = os.path.join(root, file)
                with open(path, encoding="utf-8") as fh:
                    text = fh.read()
                for included in INCLUDE.findall(text):
                    top = included.split("/")[0]
                    if "/" in included and rank.get(top, -1) > rank[folder]:
                        print(f"{os.path.relpath(path, src)} includes {included}, a layer above it")
                        wrong += 1
    return wrong


def main() -> int:
    src, nm, libs = sys.argv[1], sys.argv[2], sys.argv[3:]
    wrong = upward_symbols(nm, libs) + upward_includes(src, [folder_of(lib) for lib in libs])
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
