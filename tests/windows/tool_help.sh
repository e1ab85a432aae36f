#!/usr/bin/env bash
# The Windows tools' --help offers only what they write: xm-render.exe
# writes WAV alone (no libsndfile in the cross build), and
# molten-glass-capture.exe Y4M alone (it starts no ffmpeg).
#   tool_help.sh BUILD_DIR OUTDIR
set -u
build=$1
out=$2
render="$build/tools/xm-render/xm-render.exe"
capture="$build/tools/capture/molten-glass-capture.exe"
for f in "$render" "$capture"; do
  [ -f "$f" ] || { echo "skip: $f not built"; exit 77; }
done
command -v wine >/dev/null || { echo "skip: wine missing"; exit 77; }
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
mkdir -p "$out"
fail=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
wine "$render" --help 2>/dev/null | tr -d '\r' >"$out/xm-render.txt"
wine "$capture" --help 2>/dev/null | tr -d '\r' >"$out/capture.txt"
check "xm-render.exe --help names WAV" grep -q '\.wav' "$out/xm-render.txt"
check "... and no kind it cannot write" bash -c "! grep -qiE 'flac|ogg|opus|vorbis|mp3' '$out/xm-render.txt'"
check "molten-glass-capture.exe --help names Y4M" grep -q '\.y4m' "$out/capture.txt"
check "... and no container it cannot write" \
  bash -c "! grep -qiE 'ffmpeg|\.mp4|\.mkv|\.webm|\.gif|\.mov|\.avi|H\.264' '$out/capture.txt'"
exit $fail
