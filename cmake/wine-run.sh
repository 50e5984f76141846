#!/bin/sh
# Runs a Windows test program under Wine: quietly, in the build's own prefix,
# and with a wineserver whose standard streams are not the caller's, so that
# it never holds a test's pipes open after the program has ended.
#
# Wine creates its sockets in the wineserver, so a program in a private
# network namespace (the end-to-end cases with built-in host names) needs a
# wineserver started in that namespace. There a private TMPDIR, on a tmpfs
# of the namespace's own, hides the wineserver running outside.
set -eu
: "${WINEPREFIX:?set WINEPREFIX to the prefix to run in}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine reads the Unix command line in the locale's character set: UTF-8 keeps
# a non-ASCII operand the same bytes as on Linux (the program never reads
# LC_CTYPE itself).
export LC_CTYPE=C.UTF-8

if [ "${WHOIS_E2E_NETNS:-}" = 1 ]; then
    export TMPDIR="$WINEPREFIX-netns-tmp"
    mkdir -p "$TMPDIR"
    if [ ! -e "$TMPDIR/.private" ]; then
        mount -t tmpfs -o mode=1777 whois-wine "$TMPDIR"
        : >"$TMPDIR/.private"
    fi
fi

# Status 0: no server was running and one has been started. Let it create
# the prefix and start Wine's own services away from our pipes.
mkdir -p "$WINEPREFIX"
if wineserver -p10 </dev/null >/dev/null 2>&1; then
    timeout 300 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
