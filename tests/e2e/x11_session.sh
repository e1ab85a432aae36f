# Sourced by the end-to-end scripts: a private X server (1920x1080) with a
# small window manager, torn down on exit.
#   StartX11Session   sets DISPLAY and starts Xvfb + matchbox
#   WaitForWindow T [S]   prints the id of the window titled T (waits up to S s, 30)
#   CheckEscapeRelease    a held Escape keeps APP_PID running, its release ends
#                         it with 0 (sets fail=1 otherwise; prints how soon)
# Every wait ends as soon as what it waits for happened; its bound is only a
# safety net for a busy machine.
SKIP=77

StartX11Session() {
  for tool in Xvfb xdotool matchbox-window-manager xwininfo import; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit $SKIP; }
  done
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  export DISPLAY=":$n"
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
  WM_PID=$!
  sleep 0.5
  trap StopX11Session EXIT
}

StopX11Session() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
}

WaitForWindow() {
  local id limit=${2:-30}
  for _ in $(seq $((limit * 10))); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# WaitForExit PID SECONDS: sets EXIT_CODE to the exit code, or "timeout".
# (Not in a subshell: only the parent shell can wait for its child.)
WaitForExit() {
  local pid=$1 limit=$2 i
  EXIT_CODE=timeout
  for i in $(seq $((limit * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      EXIT_CODE=$?
      return
    fi
    sleep 0.05
  done
}

CheckEscapeRelease() {
  xdotool keydown Escape
  sleep 0.3
  kill -0 "$APP_PID" 2>/dev/null || { echo "FAIL: ended while Escape was held"; fail=1; }
  local released
  released=$(date +%s%3N)
  xdotool keyup Escape
  WaitForExit "$APP_PID" 10
  APP_PID=
  echo "exit after Escape: $EXIT_CODE, $(( $(date +%s%3N) - released )) ms after the release"
  [ "$EXIT_CODE" = 0 ] || { echo "FAIL: Escape release did not end it with 0"; fail=1; }
}
