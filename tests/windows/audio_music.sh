#!/usr/bin/env bash
# The embedded music under Wine: recorded from a PulseAudio null sink, the
# sound of molten-glass.exe is the module's own, sample for sample, as the
# Linux xm-render renders it (in stretches found in its output in the song's
# order, however a busy machine cuts the recording); and xm-render.exe under
# Wine writes the same WAV as on Linux, with linear interpolation and sinc.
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
  # The sinc kind too: its tables and SSE2 kernels give the Linux bytes.
  "$render" -q "$module" "$out/xm-render-sinc.wav" --seconds 4 --interpolation sinc >/dev/null
  wine "$render_exe" "$(winepath -w "$(cd "$(dirname "$module")" && pwd)/music.xm")" \
    "$(winepath -w "$(cd "$out" && pwd)")\\xm-render-windows-sinc.wav" --seconds 4 --interpolation sinc >/dev/null 2>&1
  if cmp -s "$out/xm-render-sinc.wav" "$out/xm-render-windows-sinc.wav"; then
    echo "xm-render.exe --interpolation sinc writes the same WAV as on Linux"
  else
    echo "FAIL: xm-render.exe --interpolation sinc and xm-render differ"; fail=1
  fi
fi

StartRecording "$out/recording.wav"
sleep 2
RunWine "$exe"
win=$(WaitForWineWindow "Molten Glass Cathedral") || { echo "FAIL: no window"; exit 1; }
sleep 9
xdotool key Escape
WaitForExit "$APP_PID" 10; code=$EXIT_CODE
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
sounding = [i for i, f in enumerate(heard) if f != (0, 0)]
if not sounding:
    sys.exit("FAIL: the recording is silent")
start, end = sounding[0], sounding[-1]
# The recording is the module's sound in stretches: a busy machine makes the
# sound server drop or pad a moment now and then (the rest comes later), and
# a starved render thread leaves a stale block. Each stretch is found in
# xm-render's output by exact comparison, and the stretches follow each other
# in the song's order.
KEY = 32
where = {}
for j in range(len(reference) - KEY + 1):
    where.setdefault(tuple(reference[j:j + KEY]), j)
MIN_STRETCH = 4800  # 0.1 s
covered = longest = 0
stretches = 0
previous = -1
out_of_order = 0
i = start
while i + KEY <= end + 1:
    j = where.get(tuple(heard[i:i + KEY]))
    if j is None or heard[i] == (0, 0):
        i += 1
        continue
    n = 0
    while i + n <= end and j + n < len(reference) and heard[i + n] == reference[j + n]:
        n += 1
    if n >= MIN_STRETCH:
        stretches += 1
        covered += sum(1 for f in heard[i:i + n] if f != (0, 0))
        longest = max(longest, n)
        if j < previous:
            out_of_order += 1
        previous = j + n
    i += n
music = sum(1 for f in heard[start:end + 1] if f != (0, 0))
print("recording: %.2f s of music from frame %d of xm-render's output" % (music / 48000, where.get(tuple(heard[start:start + KEY]), -1)))
print("%d stretches of at least 0.1 s equal xm-render's output, %.2f %% of the music, longest %.2f s"
      % (stretches, 100.0 * covered / music, longest / 48000))
if out_of_order:
    sys.exit("FAIL: %d stretches come out of the song's order" % out_of_order)
if covered < 0.9 * music or longest < 48000:
    sys.exit("FAIL: less than 90 %% of the recording, or no second of it, is the module's sound")
PY
exit $fail
