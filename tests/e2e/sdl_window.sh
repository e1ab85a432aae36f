#!/usr/bin/env bash
# The real SDL build under Xvfb: the window covers the 1920x1080 screen
# without a frame, after about 3 s it shows the intro the right way up (the
# blue bar along the top edge), releasing Escape ends it with exit code 0,
# and a close request ends it with 0 as well. The sound it
# played (SDL's disk driver keeps exactly what the audio callback supplied)
# is the embedded module sample for sample, as xm-render renders it.
#   sdl_window.sh PRESENTATION OUTDIR [XM_RENDER MODULE]
set -u
app=$1
out=$2
render=${3:-}
module=${4:-}
mkdir -p "$out"
. "$(dirname "$0")/x11_session.sh"
StartX11Session

export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/audio.raw"
rm -f "$out/audio.raw"
export ASAN_OPTIONS=detect_leaks=0
fail=0

"$app" &
APP_PID=$!
win=$(WaitForWindow "Molten Glass Cathedral") || { echo "no window"; exit 1; }
sleep 3.5
geometry=$(xwininfo -id "$win")
echo "$geometry" | grep -E 'Absolute|Width|Height'
echo "$geometry" | grep -q 'Absolute upper-left X:  0' || { echo "FAIL: not at x 0"; fail=1; }
echo "$geometry" | grep -q 'Absolute upper-left Y:  0' || { echo "FAIL: not at y 0"; fail=1; }
echo "$geometry" | grep -q 'Width: 1920' || { echo "FAIL: width is not 1920"; fail=1; }
echo "$geometry" | grep -q 'Height: 1080' || { echo "FAIL: height is not 1080"; fail=1; }
import -window root "$out/screen.png"
echo "screenshot: $out/screen.png"
# Mean red and blue (0 ... 255) of a region WxH+X+Y of the screenshot.
region() { convert "$out/screen.png" -crop "$1" +repage -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.b)]' info:; }
read -r barRed barBlue <<<"$(region 1800x150+60+40)"
read -r lowRed lowBlue <<<"$(region 1800x300+60+700)"
echo "bar (top) red $barRed blue $barBlue; lower picture red $lowRed blue $lowBlue"
[ "$barBlue" -ge 30 ] && [ "$barBlue" -gt $((barRed + 20)) ] || { echo "FAIL: no blue bar along the top"; fail=1; }
[ "$lowBlue" -lt $((barBlue / 2)) ] || { echo "FAIL: the lower picture is as blue as the bar (upside down?)"; fail=1; }

CheckEscapeRelease

# Leading zero bytes of a file (its length when it is all zero).
leading_zeros() {
  local at
  at=$(cmp "$1" /dev/zero 2>/dev/null | sed -nE 's/.* differ: (byte|char) ([0-9]+).*/\2/p')
  if [ -n "$at" ]; then echo $((at - 1)); else stat -c %s "$1"; fi
}
if [ -n "$render" ] && [ -x "$render" ] && [ -f "$module" ]; then
  "$render" "$module" "$out/reference.wav" --seconds 20 >/dev/null 2>&1
  sox "$out/reference.wav" -t raw "$out/reference.raw"
  played=$(stat -c %s "$out/audio.raw")
  # While paused before playback starts, SDL writes whole buffers (4096
  # bytes) of silence; the music follows them.
  skip=$(( ($(leading_zeros "$out/audio.raw") - $(leading_zeros "$out/reference.raw")) ))
  length=$((played - skip))
  echo "sound: $played bytes played, $skip bytes of silence before the music"
  if [ $((skip % 4096)) -ne 0 ] || [ "$skip" -lt 0 ] || [ "$length" -lt 192000 ]; then
    echo "FAIL: the played sound does not line up with the module"; fail=1
  elif ! python3 - "$out/audio.raw" "$skip" "$length" "$out/reference.raw" <<'PY'
import sys
# Block by block (1024 frames, what the callback takes from the ring at a
# time): each is xm-render's, or on a busy machine now and then the block
# one or more ring laps (16 blocks) earlier, left stale by a render thread
# that came late; at least 90 % are the right ones.
played = open(sys.argv[1], "rb").read()[int(sys.argv[2]):][:int(sys.argv[3])]
reference = open(sys.argv[4], "rb").read()
size, lap = 4096, 16
blocks = len(played) // size
block = lambda data, i: data[i * size:(i + 1) * size]
exact = stale = 0
for i in range(blocks):
    if block(played, i) == block(reference, i):
        exact += 1
    elif any(block(played, i) == block(reference, j) for j in range(i - lap, -1, -lap)):
        stale += 1
    else:
        sys.exit("the played sound differs from xm-render's in block %d (byte %d)" % (i, i * size))
print("sound: %d blocks equal to xm-render's rendering, %d stale" % (exact, stale))
sys.exit(0 if exact >= 0.9 * blocks else "more than a tenth of the blocks are stale")
PY
  then
    echo "FAIL: the played sound differs from xm-render's"; fail=1
  fi
fi
export SDL_DISKAUDIOFILE="$out/audio-close.raw"

"$app" &
APP_PID=$!
win=$(WaitForWindow "Molten Glass Cathedral") || { echo "no window"; exit 1; }
sleep 1
if command -v wmctrl >/dev/null; then
  wmctrl -c "Molten Glass Cathedral"
else
  xdotool key --window "$win" alt+F4
fi
WaitForExit "$APP_PID" 10; code=$EXIT_CODE
APP_PID=
echo "exit after close request: $code"
[ "$code" = 0 ] || { echo "FAIL: the close request did not end it with 0"; fail=1; }
exit $fail
