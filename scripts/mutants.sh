#!/bin/sh
# Mutation check: plants each fault of tests/mutants/faults.py in a copy of
# the tree, builds it and runs the suite; see tests/README.md. Takes a few
# minutes, so it runs before a release or after a large change, not in CI.
# Options: -j N (faults tried side by side), -k TEXT (only matching faults;
# repeatable), --list (show the faults and whether each still applies).
set -eu
cd "$(dirname "$0")/.."
exec python3 tests/mutants/mutants.py "$@"
