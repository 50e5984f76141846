#!/usr/bin/env bash
# Static analysis of src/: clang-tidy with the checks chosen in .clang-tidy,
# for the native build and for the Windows build's port layer, then
# cppcheck. Any finding fails the check. The Windows configuration needs
# the cross-built libidn2 (see tests/README.md).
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

echo "clang-tidy, Windows sources"
# The same checks over the port layer, where the systems differ, as the
# mingw-w64 build compiles it: clang reads that build's compile commands
# for the Windows target, with the cross compiler's C++ library (its own
# intrinsics headers stand in for GCC's).
cmake --preset windows >/dev/null
cross=x86_64-w64-mingw32-g++-posix
args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++ -extra-arg=-Wno-unknown-warning-option)
while read -r dir; do
  args+=("-extra-arg=-isystem$dir")
done < <(echo | "$cross" -std=c++20 -E -x c++ - -v 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ /.*/c++' | sed 's/^ //')
log=build/windows/clang-tidy.log
status=0
run-clang-tidy -p build/windows -quiet "${args[@]}" "$PWD/src/port/.*\.cpp\$" >"$log" 2>&1 || status=$?
if ((status != 0)) || grep -qE '(warning|error):' "$log"; then
  grep -E -A4 '(warning|error):' "$log" || tail -n 40 "$log"
  echo "clang-tidy found problems in the Windows sources"
  exit 1
fi

echo "cppcheck"
# useStlAlgorithm only suggests std::transform for three-line loops; the
# LineReader buffer is filled before it is read (see .clang-tidy).
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
  --inline-suppr --quiet --error-exitcode=1 -I src \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
  --suppress=uninitMemberVar:src/port/sockets.h \
  src
echo "no analysis findings"

echo "clang-format"
git ls-files 'src/*.cpp' 'src/*.h' 'tests/unit/*.cpp' 'tests/unit/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp' |
  xargs clang-format --dry-run --Werror
echo "formatted"
