#!/usr/bin/env bash
# The Python of tests/, bench/ and scripts/, before anything is built:
# flake8 (pyflakes: unused and undefined names; pycodestyle) and mypy in
# strict mode (every function annotated, no implicit Optional, no Any
# leaking out), both configured in setup.cfg. Any finding fails the check.
set -euo pipefail
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.py')
echo "flake8 and mypy over ${#files[@]} files"
flake8 "${files[@]}"
mypy "${files[@]}"
