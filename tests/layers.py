"""The source folders depend one way: front -> query -> selection -> base
-> port. Fails when a library uses a symbol that it finds defined only in
libraries above it. Symbols none of them defines (the C++ library's, the
system's) are not counted, and neither is what a header inlines: only
the symbols the libraries export and use are compared.

Usage: layers.py NM LIBRARY... (lowest layer first; CTest runs it)
"""

import subprocess
import sys


def symbols(nm: str, lib: str, flag: str) -> set[str]:
    out = subprocess.run([nm, flag, "--format=posix", lib], check=True,
                         capture_output=True, text=True).stdout
    # posix format: "name type [value size]"; member headers end with ":".
    return {line.split()[0] for line in out.splitlines()
            if line.strip() and not line.endswith(":")}


def main() -> int:
    nm, libs = sys.argv[1], sys.argv[2:]
    defined = [symbols(nm, lib, "--defined-only") for lib in libs]
    wrong = 0
    for i, lib in enumerate(libs):
        for name in sorted(symbols(nm, lib, "--undefined-only")):
            owners = [j for j, d in enumerate(defined) if name in d]
            if owners and min(owners) > i:
                print(f"{lib} uses {name} from {libs[min(owners)]}, a layer above it")
                wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
