"""Where a fault's original text stands in a C++ source, found by its
tokens rather than its exact spelling, so that reformatting, a rewrapped
line or a changed comment elsewhere leaves the fault in place.

A fault may name the function (or table) it lives in: then only the body
of that definition is searched, the original needs to be unique there
alone and can stay short, and the definition is looked for in the other
files of src/ when it has moved out of the file the row names.
"""

from __future__ import annotations

import os
import re
from typing import NamedTuple

# A token: a string or character literal, a comment to the end of its
# line, a word (name, keyword, number), an operator of two or three
# characters, or one other visible character.
TOKEN = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|\w+'
                   r"|->|::|<<=?|>>=?|&&|\|\||\+\+|--|[<>=!+\-*/%&|^]=|\S")
# Literals and comments, blanked out before names and braces are read.
SKIPPED = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)
# What may stand between a definition's name (and parameters) and its body:
# qualifiers, a trailing return type, "= " before a table's braces.
HEAD_GAP = re.compile(r"[\w\s:<>,&*=\[\]\-]*")


class Place(NamedTuple):
    file: str  # relative to the tree
    start: int
    end: int


def token_pattern(original: str) -> re.Pattern[str]:
    """Matches the original's tokens with any white space between them
    (at least some between two words)."""
    tokens = TOKEN.findall(original)
    out = []
    for i, tok in enumerate(tokens):
        if i:
            both_words = tokens[i - 1][-1].isalnum() or tokens[i - 1][-1] == "_"
            both_words = both_words and (tok[0].isalnum() or tok[0] == "_")
            out.append(r"\s+" if both_words else r"\s*")
        out.append(re.escape(tok))
    return re.compile("".join(out))


def blanked(text: str) -> str:
    """The text with every literal and comment made blanks (line breaks
    kept), so that the same offsets hold only code."""
    return SKIPPED.sub(lambda m: re.sub(r"[^\n]", " ", m.group()), text)


def closing(code: str, start: int, opener: str, closer: str) -> int:
    """The index just past the bracket that closes the one at start, or -1."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == opener:
            depth += 1
        elif code[i] == closer:
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


def bodies(text: str, name: str) -> list[tuple[int, int]]:
    """The bodies ({ to }) of every definition of `name` in the text: the
    name, its parameters if any, then nothing but qualifiers before "{"."""
    text = blanked(text)
    found = []
    for m in re.finditer(rf"\b{re.escape(name)}\b", text):
        i = m.end()
        while i < len(text) and text[i].isspace():
            i += 1
        if i < len(text) and text[i] == "(":
            i = closing(text, i, "(", ")")
            if i < 0:
                continue
        gap = HEAD_GAP.match(text, i)
        i = gap.end() if gap else i
        if i < len(text) and text[i] == "{":
            end = closing(text, i, "{", "}")
            if end > 0:
                found.append((i, end))
    return found


def find_in(text: str, original: str, within: str) -> tuple[list[tuple[int, int]], str]:
    """The spans of the original in the text (inside `within` when given),
    and, when there is no such definition, why."""
    pattern = token_pattern(original)
    if not within:
        return [m.span() for m in pattern.finditer(text)], ""
    spans = bodies(text, within)
    if not spans:
        return [], f"no definition of {within}"
    if len(spans) > 1:
        return [], f"{within} is defined {len(spans)} times"
    start, end = spans[0]
    return [m.span() for m in pattern.finditer(text, start, end)], ""


def read(root: str, rel: str) -> str | None:
    path = os.path.join(root, rel)
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def sources(root: str) -> list[str]:
    """The C++ files of src/, relative to the tree."""
    out = []
    for d, _, names in os.walk(os.path.join(root, "src")):
        out += [os.path.relpath(os.path.join(d, n), root) for n in names if n.endswith((".cpp", ".h"))]
    return sorted(out)


def locate(root: str, file: str, original: str, within: str = "") -> Place | str:
    """Where the original stands once, or why it does not: the file named,
    else (with `within`) the one file of src/ that now defines `within`."""
    text = read(root, file)
    why = "the file is gone"
    if text is not None:
        spans, why = find_in(text, original, within)
        if len(spans) == 1:
            return Place(file, *spans[0])
        if spans or not within or not why.startswith("no definition"):
            return why or f"the original text occurs {len(spans)} times" + (f" in {within}" if within else "")
    if not within:
        return why
    homes = []
    for rel in sources(root):
        other = read(root, rel)
        if rel != file and other is not None and bodies(other, within):
            homes.append((rel, other))
    if len(homes) != 1:
        return f"{why}; {within} is defined in {len(homes)} other files of src/"
    rel, other = homes[0]
    spans, why = find_in(other, original, within)
    if len(spans) == 1:
        return Place(rel, *spans[0])
    return why or f"the original text occurs {len(spans)} times in {within} ({rel})"
