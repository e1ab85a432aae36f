#!/usr/bin/env bash
# The frame limiter's wait under Wine (frame-pacing.exe): the rate and the
# wake-up lateness, printed; it fails only when a wait returns early.
#   frame_pacing.sh BUILD_DIR OUTDIR
set -u
build=$1
out=$2
exe="$build/tests/windows/frame-pacing.exe"
mkdir -p "$out"
. "$(dirname "$0")/wine_session.sh"
command -v wine >/dev/null || { echo "skip: wine missing"; exit $SKIP; }
[ -f "$exe" ] || { echo "skip: $exe not built"; exit $SKIP; }
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
wine "$exe" 2>/dev/null | tr -d '\r' | tee "$out/pacing.txt"
code=${PIPESTATUS[0]}
wineserver -k >/dev/null 2>&1
[ "$code" = 0 ] || { echo "FAIL: a wait returned before its due time (exit $code)"; exit 1; }
