#!/usr/bin/env bash
# The embedded music under Wine: recorded from a PulseAudio null sink, the
# sound of molten-glass.exe is the module's own, sample for sample, as the
# Linux xm-render renders it (over several seconds, after aligning the
# start); and xm-render.exe under Wine writes the same WAV as on Linux.
#   audio_music.sh BUILD_DIR OUTDIR     (Linux build: $MG_LINUX_BUILD or build)
set -u
build=$1
out=$2
linux_build=${MG_LINUX_BUILD:-build}
exe="$build/molten-glass.exe"
[ -f "$exe" ] || exe="$build/shell/molten-glass.exe"
render="$linux_build/tools/xm-render/xm-render"
render_exe="$build/tools/xm-render/xm-render.exe"
module="$(dirname "$0")/../../assets/music.xm"
[ -x "$render" ] || { echo "skip: $render not built"; exit 77; }
[ -f "$module" ] || { echo "skip: no assets/music.xm"; exit 77; }
mkdir -p "$out"
WINE_STDERR="$out/wine-stderr.txt"
. "$(dirname "$0")/wine_session.sh"
. "$(dirname "$0")/pulse_session.sh"
StartWineSession "$build"
StartPulseSession "$out"
trap 'StopPulseSession; StopWineSession' EXIT
fail=0

"$render" "$module" "$out/xm-render.wav" --seconds 14 >/dev/null || { echo "FAIL: xm-render"; exit 1; }
if [ -f "$render_exe" ]; then
  wine "$render_exe" "$(winepath -w "$(cd "$(dirname "$module")" && pwd)/music.xm")" \
    "$(winepath -w "$(cd "$out" && pwd)")\\xm-render-windows.wav" --seconds 14 >/dev/null 2>&1
  if cmp -s "$out/xm-render.wav" "$out/xm-render-windows.wav"; then
    echo "xm-render.exe under Wine writes the same WAV as xm-render on Linux"
  else
    echo "FAIL: xm-render.exe and xm-render differ"; fail=1
  fi
fi

StartRecording "$out/recording.wav"
sleep 2
RunWine "$exe"
win=$(WaitForWineWindow "Molten Glass Cathedral") || { echo "FAIL: no window"; exit 1; }
sleep 9
xdotool key Escape
WaitForExit "$APP_PID" 2; code=$EXIT_CODE
APP_PID=
sleep 0.5
StopRecording
[ "$code" = 0 ] || { echo "FAIL: exit code $code after Escape"; fail=1; }
command -v sox >/dev/null && sox "$out/recording.wav" -n spectrogram -x 1200 -y 400 \
  -t "molten-glass.exe under Wine" -o "$out/recording-spectrogram.png" 2>/dev/null

python3 - "$out/recording.wav" "$out/xm-render.wav" <<'PY' || fail=1
import struct, sys, wave

def frames(path):
    w = wave.open(path)
    assert w.getnchannels() == 2 and w.getsampwidth() == 2 and w.getframerate() == 48000, path
    n = w.getnframes()
    s = struct.unpack("<%dh" % (2 * n), w.readframes(n))
    return list(zip(s[0::2], s[1::2]))

heard, reference = frames(sys.argv[1]), frames(sys.argv[2])
start = next((i for i, f in enumerate(heard) if f != (0, 0)), None)
if start is None:
    sys.exit("FAIL: the recording is silent")
end = max(i for i, f in enumerate(heard) if f != (0, 0))
# Align on a stretch half a second into the music: its position in the
# reference, found by exact comparison.
probe = start + 24000
key = heard[probe:probe + 64]
offset = None
for j in range(len(reference) - 64):
    if reference[j] == key[0] and reference[j:j + 64] == key:
        offset = j - probe
        break
if offset is None:
    sys.exit("FAIL: no stretch of the recording appears in xm-render's output")
first = max(start, -offset)
last = min(end, len(reference) - 1 - offset)
count = last - first + 1
equal = run = longest = worst = 0
for i in range(first, last + 1):
    a, b = heard[i], reference[i + offset]
    if a == b:
        equal += 1
        run += 1
        longest = max(longest, run)
    else:
        run = 0
        worst = max(worst, abs(a[0] - b[0]), abs(a[1] - b[1]))
print("recording: %.2f s of music; it starts at frame %d of xm-render's output" % (count / 48000, first + offset))
print("frames equal to xm-render's: %d of %d (%.4f %%), longest equal stretch %.2f s, "
      "largest sample difference %d" % (equal, count, 100.0 * equal / count, longest / 48000, worst))
# A render thread starved by a slow machine leaves a stale ring block now
# and then; several seconds in a row must still be exactly the module's.
if longest < 5 * 48000:
    sys.exit("FAIL: no 5 s of the recording equal xm-render's output")
PY
exit $fail
