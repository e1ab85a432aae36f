#!/usr/bin/env bash
# xm-render.exe under Wine writes the same bytes as xm-render on Linux for
# every module of ../shared/testdata/modules, the regression corpus (its
# MODs too) and the built golden modules (every sample and loop kind, ramps, clipping): the
# first 200 s of each (songs loop to fill them).
#   xm_render_modules.sh BUILD_DIR OUTDIR     (Linux build: $MG_LINUX_BUILD or build)
set -u
build=$1
out=$2
linux_build=${MG_LINUX_BUILD:-build}
here="$(cd "$(dirname "$0")" && pwd)"
render="$linux_build/tools/xm-render/xm-render"
render_exe="$build/tools/xm-render/xm-render.exe"
writer="$linux_build/tests/music/write-golden-modules"
[ -x "$render" ] || { echo "skip: $render not built"; exit 77; }
[ -f "$render_exe" ] || { echo "skip: $render_exe not built"; exit 77; }
mkdir -p "$out/modules"
WINE_STDERR="$out/wine-stderr.txt"
. "$here/wine_session.sh"
StartWineSession "$build"

modules=()
for f in "$here/../../../shared/testdata/modules/"*.xm "$here/../regressions/"*.xm "$here/../regressions/"*.mod; do
  [ -f "$f" ] && modules+=("$f")
done
if [ -x "$writer" ]; then
  "$writer" "$out/modules" && modules+=("$out/modules/"*.xm)
fi
[ ${#modules[@]} -gt 0 ] || { echo "skip: no modules"; exit 77; }

fail=0
for m in "${modules[@]}"; do
  name=$(basename "$m")
  name=${name%.*}
  "$render" "$m" "$out/$name-linux.wav" --seconds 200 >/dev/null 2>&1 ||
    { echo "FAIL: xm-render $name"; fail=1; continue; }
  wine "$render_exe" "$(winepath -w "$(cd "$(dirname "$m")" && pwd)/$(basename "$m")")" \
    "$(winepath -w "$(cd "$out" && pwd)")\\$name-windows.wav" --seconds 200 >/dev/null 2>>"$WINE_STDERR"
  if cmp -s "$out/$name-linux.wav" "$out/$name-windows.wav"; then
    echo "same bytes: $name ($(stat -c %s "$out/$name-linux.wav") bytes)"
    rm -f "$out/$name-linux.wav" "$out/$name-windows.wav"
  else
    echo "FAIL: xm-render.exe and xm-render differ on $name"; fail=1
  fi
done
exit $fail
