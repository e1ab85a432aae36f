#!/usr/bin/env bash
# The module sources of the Windows build: a module carried as RT_RCDATA
# resources is found by identifier and by name, and the file source reads
# the same bytes through its 8192-byte window, and the loader loads the same
# song from each as from memory (module-sources.exe).
#   module_sources.sh BUILD_DIR OUTDIR
set -u
build=$1
out=$2
exe="$build/tests/windows/module-sources.exe"
module="$(dirname "$0")/../../../shared/testdata/modules/njam-data__dali.xm"
[ -f "$exe" ] || { echo "skip: module-sources.exe not built"; exit 77; }
command -v wine >/dev/null || { echo "skip: wine missing"; exit 77; }
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
wine "$exe" "$(winepath -w "$(cd "$(dirname "$module")" && pwd)/$(basename "$module")")" 2>/dev/null | tr -d '\r'
exit "${PIPESTATUS[0]}"
