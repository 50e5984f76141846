#!/usr/bin/env bash
# Static analysis of src/: clang-tidy with the checks chosen in .clang-tidy,
# then cppcheck. Any finding fails the check.
set -euo pipefail
# The clang configuration provides the compile commands clang-tidy reads.
cmake --preset clang >/dev/null

echo "clang-tidy"
log=build/clang/clang-tidy.log
status=0
run-clang-tidy -p build/clang -quiet "$PWD/src/.*\.cpp\$" >"$log" 2>&1 || status=$?
if ((status != 0)) || grep -qE '(warning|error):' "$log"; then
  grep -E -A4 '(warning|error):' "$log" || tail -n 40 "$log"
  echo "clang-tidy found problems"
  exit 1
fi

echo "cppcheck"
# useStlAlgorithm only suggests std::transform for three-line loops; the
# LineReader buffer is filled before it is read (see .clang-tidy).
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
  --inline-suppr --quiet --error-exitcode=1 -I src \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
  --suppress=uninitMemberVar:src/port/port.h \
  src
echo "no analysis findings"

echo "clang-format"
git ls-files 'src/*.cpp' 'src/*.h' 'tests/unit/*.cpp' 'tests/unit/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp' |
  xargs clang-format --dry-run --Werror
echo "formatted"
