"""Checks the .deb's Depends on the libraries the program opens at run time
(libcurl4, libidn2-0) against what the code uses of them. dpkg-shlibdeps
cannot see these, so the versions are written by hand in
cmake/packaging.cmake; this finds the oldest version each really needs and
fails when the Depends asks for another one, older or newer.

    library_floor.py SOURCE_DIR "DEPENDS FIELD"

A function's version comes from the Debian symbols file of the installed
library package; a libcurl option's from the table below (libcurl's own
"Added in" versions). An option newer than the floor is allowed only where
the code asks the library's version first: the source then holds that
version as libcurl writes it, 0xXXYYZZ.
"""

import glob
import re
import sys
from pathlib import Path

# libcurl's options, infos and constants that the code uses, with the
# version that brought each. A name the code uses and this table lacks
# fails the check, so that its version is looked up when it is added.
CURL_NAMES = {
    "CURLE_OK": "7.1", "CURL_ERROR_SIZE": "7.1", "CURL_GLOBAL_DEFAULT": "7.8",
    "CURLINFO_RESPONSE_CODE": "7.10.8", "CURLVERSION_NOW": "7.10",
    "CURLPROTO_HTTP": "7.19.4", "CURLPROTO_HTTPS": "7.19.4",
    "CURLOPT_URL": "7.1", "CURLOPT_FOLLOWLOCATION": "7.1", "CURLOPT_HTTPHEADER": "7.1",
    "CURLOPT_USERAGENT": "7.1", "CURLOPT_ERRORBUFFER": "7.1", "CURLOPT_WRITEFUNCTION": "7.1",
    "CURLOPT_LOW_SPEED_LIMIT": "7.1", "CURLOPT_LOW_SPEED_TIME": "7.1",
    "CURLOPT_SSL_VERIFYPEER": "7.4.2", "CURLOPT_CAINFO": "7.4.2",
    "CURLOPT_HEADERFUNCTION": "7.7.2", "CURLOPT_SSL_VERIFYHOST": "7.8.1",
    "CURLOPT_WRITEDATA": "7.9.7", "CURLOPT_HEADERDATA": "7.10", "CURLOPT_NOSIGNAL": "7.10",
    "CURLOPT_CONNECTTIMEOUT_MS": "7.16.2", "CURLOPT_TIMEOUT_MS": "7.16.2",
    "CURLOPT_PROTOCOLS": "7.19.4", "CURLOPT_ACCEPT_ENCODING": "7.21.6",
    "CURLOPT_NOPROGRESS": "7.1", "CURLOPT_XFERINFOFUNCTION": "7.32.0", "CURLOPT_XFERINFODATA": "7.32.0",
    "CURLOPT_PROTOCOLS_STR": "7.85.0",
}

# Each library: its Debian package, its symbols file, the prefix of its
# functions' names and the source files that open it.
LIBRARIES = {
    "libcurl4": ("/var/lib/dpkg/info/libcurl4:*.symbols", "curl_", "src/port/http_curl.cpp"),
    "libidn2-0": ("/var/lib/dpkg/info/libidn2-0:*.symbols", "idn2_", "src/selection/idn.cpp"),
}


def version_key(v: str) -> tuple[int, ...]:
    return tuple(int(part) for part in re.findall(r"\d+", v))


def as_hex(v: str) -> str:
    parts = (list(version_key(v)) + [0, 0, 0])[:3]
    return "0x" + "".join(f"{p:02x}" for p in parts)


def symbol_versions(pattern: str) -> dict[str, str]:
    """Function name -> the oldest package version that has it."""
    files = glob.glob(pattern)
    if not files:
        sys.exit(f"library_floor: no symbols file {pattern}: install the library package")
    versions = {}
    for line in Path(files[0]).read_text().splitlines():
        m = re.match(r"^ (\w+)@\S+ (\S+)", line)
        if m:
            versions[m.group(1)] = m.group(2).split("-")[0]
    return versions


def needed(source: str, prefix: str, functions: dict[str, str], errors: list[str]) -> tuple[str, str]:
    """The oldest version that has everything the source uses without
    asking first, and what needs it."""
    floor, why = "0", ""
    for name in sorted(set(re.findall(r'NamedFunction\{"(' + prefix + r'\w+)"', source))):
        if name not in functions:
            errors.append(f"{name}: not in the symbols file")
        elif version_key(functions[name]) > version_key(floor):
            floor, why = functions[name], name
    if prefix != "curl_":
        return floor, why
    gates = {m.lower() for m in re.findall(r"0x[0-9a-fA-F]{6}\b", source)}
    for name in sorted(set(re.findall(r"\bCURL[A-Z]*_[A-Z0-9_]+\b", source))):
        if name not in CURL_NAMES:
            errors.append(f"{name}: add it, with the libcurl version that brought it, to CURL_NAMES")
        elif as_hex(CURL_NAMES[name]) in gates:
            continue  # used only after the library's version was asked
        elif version_key(CURL_NAMES[name]) > version_key(floor):
            floor, why = CURL_NAMES[name], name
    return floor, why


def main() -> None:
    root, depends = Path(sys.argv[1]), sys.argv[2]
    errors: list[str] = []
    for package, (symbols, prefix, source_file) in LIBRARIES.items():
        source = (root / source_file).read_text()
        floor, why = needed(source, prefix, symbol_versions(symbols), errors)
        m = re.search(re.escape(package) + r" \(>= ([^)]+)\)", depends)
        stated = m.group(1) if m else None
        if stated is None:
            errors.append(f"Depends names no {package} (>= VERSION)")
        elif version_key(stated) != version_key(floor):
            errors.append(f"Depends asks for {package} (>= {stated}); the code needs {floor} ({why})")
        else:
            print(f"{package} (>= {floor}): {why} needs it")
    if errors:
        sys.exit("\n".join(errors))


if __name__ == "__main__":
    main()
