#!/usr/bin/env bash
# The waveOut backend under Wine: without a sound server no device opens;
# with a PulseAudio null sink the looping 65536-byte ring is heard
# unchanged, sample for sample (audio-ring.exe plays a ramp pattern), and
# the reported position advances at 192000 bytes per second.
#   audio_ring.sh BUILD_DIR OUTDIR
set -u
build=$1
out=$2
exe="$build/tests/windows/audio-ring.exe"
mkdir -p "$out"
. "$(dirname "$0")/wine_session.sh"
. "$(dirname "$0")/pulse_session.sh"
command -v wine >/dev/null || { echo "skip: wine missing"; exit $SKIP; }
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
fail=0

PULSE_SERVER="unix:/nonexistent" wine "$exe" 1 >"$out/no-server.txt" 2>/dev/null
code=$?
echo "without a sound server: exit $code ($(cat "$out/no-server.txt" | tr -d '\r'))"
[ "$code" = 2 ] || { echo "FAIL: a device opened without a sound server"; fail=1; }

StartPulseSession "$out"
trap 'StopPulseSession; wineserver -k >/dev/null 2>&1' EXIT
StartRecording "$out/ring.wav"
sleep 2
wine "$exe" 3 2>/dev/null | tr -d '\r' | tee "$out/positions.txt"
code=${PIPESTATUS[0]}
sleep 0.5
StopRecording
[ "$code" = 0 ] || { echo "FAIL: audio-ring.exe exit $code"; fail=1; }
python3 - "$out/ring.wav" "$out/positions.txt" <<'PY' || fail=1
import re, struct, sys, wave
w = wave.open(sys.argv[1])
n = w.getnframes()
s = struct.unpack("<%dh" % (2 * n), w.readframes(n))
left, right = s[0::2], s[1::2]
heard = [i for i in range(n) if left[i] or right[i]]
if not heard:
    sys.exit("FAIL: the recording is silent")
first, last = heard[0], heard[-1]
# Every frame follows the ramp: left +4, right -4 (16-bit wrap-around),
# in runs that span the ring's wrap-around. A busy machine makes the sound
# server drop or pad a moment now and then, which breaks a run; a ring
# played wrongly (a block lost or repeated at the wrap) breaks every run
# within one ring's length, 16384 frames.
runs = []
run = 1
for i in range(first + 1, last + 1):
    if (left[i] - left[i - 1]) & 0xFFFF == 4 and (right[i] - right[i - 1]) & 0xFFFF == 0xFFFC:
        run += 1
    else:
        runs.append(run)
        run = 1
runs.append(run)
# Frames of silence (a pause of the sound server) count neither way; the
# pattern has none.
played = sum(1 for i in range(first, last + 1) if left[i] or right[i])
whole = sum(r for r in runs if r > 2 * 16384)
print("heard %d frames (%.2f s) of the ring pattern in %d runs, %.2f %% of them in runs over two rings"
      % (played, played / 48000, len(runs), 100.0 * whole / played))
ok = whole >= 0.9 * played and played >= 2.5 * 48000
# Bytes per second from the position and the program's own clock.
steps = [(int(p), int(t)) for p, t in
         re.findall(r"after \d+ s: (\d+) bytes at (\d+) ms", open(sys.argv[2]).read())]
rates = [round((b - a) * 1000 / max(u - t, 1)) for (a, t), (b, u) in zip(steps, steps[1:])]
print("position steps per second:", rates)
if len(rates) < 2 or any(abs(r - 192000) > 192000 * 0.05 for r in rates):
    print("FAIL: the position does not advance at 192000 bytes per second")
    ok = False
if whole < 0.9 * played:
    print("FAIL: the ring was not heard unchanged")
if played < 2.5 * 48000:
    print("FAIL: less than 2.5 s of the ring was heard")
sys.exit(0 if ok else 1)
PY
exit $fail
