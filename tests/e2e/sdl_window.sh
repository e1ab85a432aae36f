#!/usr/bin/env bash
# The real SDL build under Xvfb: the window covers the 1920x1080 screen
# without a frame, the picture is black, releasing Escape ends it with exit
# code 0 within a second, and a close request ends it with 0 as well.
#   sdl_window.sh PRESENTATION OUTDIR
set -u
app=$1
out=$2
mkdir -p "$out"
. "$(dirname "$0")/x11_session.sh"
StartX11Session

export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/audio.raw"
export ASAN_OPTIONS=detect_leaks=0
fail=0

"$app" &
APP_PID=$!
win=$(WaitForWindow "Molten Glass Cathedral") || { echo "no window"; exit 1; }
sleep 2
geometry=$(xwininfo -id "$win")
echo "$geometry" | grep -E 'Absolute|Width|Height'
echo "$geometry" | grep -q 'Absolute upper-left X:  0' || { echo "FAIL: not at x 0"; fail=1; }
echo "$geometry" | grep -q 'Absolute upper-left Y:  0' || { echo "FAIL: not at y 0"; fail=1; }
echo "$geometry" | grep -q 'Width: 1920' || { echo "FAIL: width is not 1920"; fail=1; }
echo "$geometry" | grep -q 'Height: 1080' || { echo "FAIL: height is not 1080"; fail=1; }
import -window root "$out/screen.png"
echo "screenshot: $out/screen.png"
brightest=$(convert "$out/screen.png" -colorspace Gray -format '%[fx:maxima]' info:)
echo "brightest pixel: $brightest"
[ "$brightest" = 0 ] || { echo "FAIL: the picture is not black"; fail=1; }

xdotool keydown Escape
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || { echo "FAIL: ended while Escape was held"; fail=1; }
xdotool keyup Escape
WaitForExit "$APP_PID" 1; code=$EXIT_CODE
APP_PID=
echo "exit after Escape: $code"
[ "$code" = 0 ] || { echo "FAIL: Escape release did not end it with 0 within a second"; fail=1; }

"$app" &
APP_PID=$!
win=$(WaitForWindow "Molten Glass Cathedral") || { echo "no window"; exit 1; }
sleep 1
if command -v wmctrl >/dev/null; then
  wmctrl -c "Molten Glass Cathedral"
else
  xdotool key --window "$win" alt+F4
fi
WaitForExit "$APP_PID" 2; code=$EXIT_CODE
APP_PID=
echo "exit after close request: $code"
[ "$code" = 0 ] || { echo "FAIL: the close request did not end it with 0"; fail=1; }
exit $fail
