#!/usr/bin/env bash
# The Win32 window backend under Wine: the window goes borderless over the
# 1920x1080 screen and the bottom-up frame appears the right way up,
# stretched over all of it (window-pattern.exe: bottom half red, top half
# blue, a green square in the bottom-left corner), from the window class
# "KvoLibClass" with icon group 5.
#   window_pattern.sh BUILD_DIR OUTDIR
set -u
build=$1
out=$2
mkdir -p "$out"
WINE_STDERR="$out/wine-stderr.txt"
. "$(dirname "$0")/wine_session.sh"
StartWineSession "$build"
fail=0

RunWine "$build/tests/windows/window-pattern.exe"
win=$(WaitForWineWindow "Window Pattern") || { echo "FAIL: no window"; exit 1; }
sleep 2
CheckBorderless "$win"
import -window root "$out/pattern.png"
echo "screenshot: $out/pattern.png"
# Sample points away from the edges of the regions: the green square is
# 64x64 frame pixels, 192x144 screen pixels.
top=$(PixelAt "$out/pattern.png" 960 200)
bottom=$(PixelAt "$out/pattern.png" 960 900)
corner=$(PixelAt "$out/pattern.png" 90 1010)
right=$(PixelAt "$out/pattern.png" 1910 1070)
echo "top $top, bottom $bottom, bottom-left $corner, bottom-right $right"
[ "$top" = "0,0,255" ] || { echo "FAIL: the top of the screen is not blue"; fail=1; }
[ "$bottom" = "255,0,0" ] || { echo "FAIL: the bottom of the screen is not red"; fail=1; }
[ "$corner" = "0,255,0" ] || { echo "FAIL: the bottom-left corner is not green"; fail=1; }
[ "$right" = "255,0,0" ] || { echo "FAIL: the frame does not reach the bottom-right corner"; fail=1; }
xdotool key Escape
WaitForExit "$APP_PID" 10; code=$EXIT_CODE
APP_PID=
echo "exit after Escape: $code"
[ "$code" = 3 ] && { echo "FAIL: not the class KvoLibClass with icon 5, or the window kept its frame"; fail=1; }
[ "$code" = 0 ] || { echo "FAIL: exit code $code after Escape"; fail=1; }
exit $fail
