# Sourced by the audio checks: a private PulseAudio server whose only sink
# is a 48000 Hz 16-bit stereo null sink, and a recorder of its monitor.
#   StartPulseSession DIR      server with its runtime folder under DIR
#   StartRecording WAV         parecord of the sink (sets RECORD_PID)
#   StopRecording
StartPulseSession() {
  for tool in pulseaudio parecord pactl; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit $SKIP; }
  done
  local dir
  dir="$(cd "$1" && pwd)/pulse"
  rm -rf "$dir"
  mkdir -p "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  # No default.pa: nothing suspends the idle sink or loads other modules.
  cat >"$dir/null.pa" <<'PA'
load-module module-null-sink sink_name=capture rate=48000 channels=2 format=s16le
set-default-sink capture
load-module module-native-protocol-unix
PA
  export XDG_RUNTIME_DIR="$dir/runtime"
  export PULSE_SERVER="unix:$dir/runtime/pulse/native"
  HOME="$dir/home" pulseaudio -n -F "$dir/null.pa" --daemonize=no --exit-idle-time=-1 \
    --disallow-exit >"$dir/server.log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "FAIL: the PulseAudio server did not start"
  cat "$dir/server.log"
  exit 1
}

StartRecording() {
  parecord --latency-msec=20 -d capture.monitor --rate=48000 --channels=2 --format=s16le \
    --file-format=wav "$1" &
  RECORD_PID=$!
}

StopRecording() {
  [ -n "${RECORD_PID:-}" ] && kill -INT "$RECORD_PID" 2>/dev/null && wait "$RECORD_PID" 2>/dev/null
  RECORD_PID=
}

StopPulseSession() {
  StopRecording
  [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=
}
