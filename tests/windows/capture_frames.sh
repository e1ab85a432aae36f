#!/usr/bin/env bash
# The same seed gives the same presentation on both platforms: the frame
# hashes of molten-glass-capture.exe under Wine equal those of the Linux
# build's molten-glass-capture over the whole timeline (up to its final,
# endless scene; by default a sample of it). Differing frames are listed and the first one is written
# as PNG from both builds.
#   capture_frames.sh BUILD_DIR OUTDIR     (Linux build: $MG_LINUX_BUILD or build)
set -u
build=$1
out=$2
linux_build=${MG_LINUX_BUILD:-build}
seed=${MG_CAPTURE_SEED:-20261222}
# Every tenth frame of the timeline and the frames around its scene changes
# (MG_CAPTURE_FRAMES=0-10000 compares every frame).
frames=${MG_CAPTURE_FRAMES:-$(seq -s, 0 10 10000),1501,2825,2827,3523,3525,5419,5537,6339,9665}
linux_capture="$linux_build/tools/capture/molten-glass-capture"
windows_capture="$build/tools/capture/molten-glass-capture.exe"
for f in "$linux_capture" "$windows_capture"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "skip: $f not built"; exit 77; }
done
command -v wine >/dev/null || { echo "skip: wine missing"; exit 77; }
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
mkdir -p "$out"

"$linux_capture" --seed "$seed" --frames "$frames" --hash >"$out/linux.txt" ||
  { echo "FAIL: the Linux capture failed"; exit 1; }
wine "$windows_capture" --seed "$seed" --frames "$frames" --hash 2>"$out/windows-stderr.txt" |
  tr -d '\r' >"$out/windows.txt"
[ "${PIPESTATUS[0]}" = 0 ] || { echo "FAIL: the Windows capture failed"; cat "$out/windows-stderr.txt"; exit 1; }

total=$(wc -l <"$out/linux.txt")
echo "seed $seed: $total hashes from Linux, $(wc -l <"$out/windows.txt") from Windows"
[ "$total" -gt 0 ] || { echo "FAIL: no frames"; exit 1; }
diff <(cut -d' ' -f1 "$out/linux.txt") <(cut -d' ' -f1 "$out/windows.txt") >/dev/null ||
  { echo "FAIL: the two captures chose different frames"; exit 1; }
paste -d' ' "$out/linux.txt" "$out/windows.txt" | awk '$2 != $4 { print $1 }' >"$out/differing.txt"
differing=$(wc -l <"$out/differing.txt")
echo "frames that differ: $differing of $total"
if [ "$differing" -gt 0 ]; then
  echo "first differing: $(head -n 20 "$out/differing.txt" | sed 's/frame-0*//; s/^$/0/' | tr '\n' ' ')"
  first=$(head -n 1 "$out/differing.txt" | sed 's/frame-0*//; s/^$/0/')
  "$linux_capture" --seed "$seed" --frames "$first" --out "$out/linux" >/dev/null
  wine "$windows_capture" --seed "$seed" --frames "$first" --out "$out/windows" >/dev/null 2>&1
  echo "frame $first written to $out/linux and $out/windows"
  exit 1
fi
exit 0
