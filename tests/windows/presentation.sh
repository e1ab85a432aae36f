#!/usr/bin/env bash
# molten-glass.exe under Wine with no sound server (waveOutOpen fails and
# the presentation runs silently): it fills the 1920x1080 screen without
# caption or frame, the right way up (the intro's text bar at the top after
# 6 s), releasing Escape ends it with exit code 0, and so does a close
# request (Alt+F4, and `taskkill` without /f).
#   presentation.sh BUILD_DIR OUTDIR
set -u
build=$1
out=$2
exe="$build/molten-glass.exe"
[ -f "$exe" ] || exe="$build/shell/molten-glass.exe"
mkdir -p "$out"
WINE_STDERR="$out/wine-stderr.txt"
. "$(dirname "$0")/wine_session.sh"
StartWineSession "$build"
fail=0
title="Molten Glass Cathedral"

RunWine "$exe"
win=$(WaitForWineWindow "$title") || { echo "FAIL: no window"; exit 1; }
sleep 3
kill -0 "$APP_PID" 2>/dev/null || { echo "FAIL: ended by itself"; exit 1; }
CheckBorderless "$win"
import -window root "$out/screen-3s.png"
echo "screenshot after 3 s: $out/screen-3s.png"
# By 6 s the intro's translucent text bar is up: at the top of the screen,
# where a frame shown upside down would have it at the bottom.
sleep 3
import -window root "$out/screen-6s.png"
top=$(convert "$out/screen-6s.png" -crop 1920x200+0+10 -colorspace Gray -format '%[fx:mean]' info:)
middle=$(convert "$out/screen-6s.png" -crop 1920x500+0+400 -colorspace Gray -format '%[fx:mean]' info:)
echo "screenshot after 6 s: $out/screen-6s.png (mean brightness: top $top, middle $middle)"
awk -v t="$top" -v m="$middle" 'BEGIN { exit !(t > 0.01 && t > 5 * m) }' ||
  { echo "FAIL: no bright text bar at the top of the screen"; fail=1; }
CheckEscapeRelease

RunWine "$exe"
win=$(WaitForWineWindow "$title") || { echo "FAIL: no window"; exit 1; }
sleep 1
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
xdotool key --window "$win" alt+F4 2>/dev/null
WaitForExit "$APP_PID" 10; code=$EXIT_CODE
APP_PID=
echo "exit after Alt+F4: $code"
[ "$code" = 0 ] || { echo "FAIL: Alt+F4 did not end it with 0"; fail=1; }

RunWine "$exe"
win=$(WaitForWineWindow "$title") || { echo "FAIL: no window"; exit 1; }
sleep 1
wine taskkill /im molten-glass.exe >/dev/null 2>&1
WaitForExit "$APP_PID" 10; code=$EXIT_CODE
APP_PID=
echo "exit after taskkill: $code"
[ "$code" = 0 ] || { echo "FAIL: taskkill (a close request) did not end it with 0"; fail=1; }
exit $fail
