#!/usr/bin/env bash
# The player's host operations from three threads of the Windows build at
# once, serialized by its critical section (host-threads.exe, on the
# headless device).
#   host_threads.sh BUILD_DIR OUTDIR
set -u
build=$1
exe="$build/tests/windows/host-threads.exe"
[ -f "$exe" ] || { echo "skip: host-threads.exe not built"; exit 77; }
command -v wine >/dev/null || { echo "skip: wine missing"; exit 77; }
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
timeout 300 wine "$exe" 2>/dev/null | tr -d '\r'
exit "${PIPESTATUS[0]}"
