"""Where the mutation check plants a fault: by tokens, inside the function
its row names, following that function to another file of src/."""

from __future__ import annotations

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from locate import Place, locate  # noqa: E402

# Two functions that share a line, braces in literals and comments, a
# table after a comment that names a function; the second function's body
# is written over several lines.
SOURCE = """\
int low(int n) {
    if (n <= 9) return 1; // not "}" yet
    return 0;
}

// not part of low
static const char* const names[] = {"{", "}"};

bool high(int n, const char* s = "){")
    noexcept {
    if (s[0] == '}') return false;
    if (n <=
        9) return 1;
    return n > 99;
}
"""


class Locate(unittest.TestCase):
    def setUp(self) -> None:
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.root = tmp.name
        self.write("src/a.cpp", SOURCE)

    def write(self, rel: str, text: str) -> None:
        os.makedirs(os.path.dirname(os.path.join(self.root, rel)), exist_ok=True)
        with open(os.path.join(self.root, rel), "w", encoding="utf-8") as f:
            f.write(text)

    def found(self, place: Place | str) -> str:
        """The text a place covers, or the reason it was not found."""
        if isinstance(place, str):
            return "not found: " + place
        with open(os.path.join(self.root, place.file), encoding="utf-8") as f:
            return f"{place.file}: {f.read()[place.start:place.end]}"

    def test_cases(self) -> None:
        rows = [
            # (original, within, what is found)
            ("n <= 9", "low", "src/a.cpp: n <= 9"),
            ("n <= 9", "high", "src/a.cpp: n <=\n        9"),  # the white space differs
            ("n<=9", "high", "src/a.cpp: n <=\n        9"),
            ("n <= 9", "", "not found: the original text occurs 2 times"),
            ("return n > 99;", "", "src/a.cpp: return n > 99;"),
            ("return 0;", "high", "not found: the original text occurs 0 times in high"),  # low's, not high's
            ("n < 9", "low", "not found: the original text occurs 0 times in low"),
            ('"}"', "names", 'src/a.cpp: "}"'),  # a table, not a function
            ("n <= 9", "middle", "not found: no definition of middle; middle is defined in 0 other files of src/"),
            ("nn <= 9", "low", "not found: the original text occurs 0 times in low"),  # tokens, not text
        ]
        for original, within, want in rows:
            with self.subTest(original=original, within=within):
                self.assertEqual(want, self.found(locate(self.root, "src/a.cpp", original, within)))

    def test_a_function_that_moved_is_followed(self) -> None:
        self.write("src/a.cpp", "int other() { return 0; }\n")
        self.write("src/b/moved.cpp", SOURCE.replace("high", "higher"))
        self.assertEqual("src/b/moved.cpp: return 0;", self.found(locate(self.root, "src/a.cpp", "return 0;", "low")))
        self.assertEqual("not found: no definition of high; high is defined in 0 other files of src/",
                         self.found(locate(self.root, "src/a.cpp", "return n > 99;", "high")))

    def test_the_file_gone_without_a_function_to_follow(self) -> None:
        self.assertEqual("not found: the file is gone", self.found(locate(self.root, "src/gone.cpp", "x", "")))


if __name__ == "__main__":
    unittest.main()
