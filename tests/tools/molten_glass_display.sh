#!/usr/bin/env bash
# The Linux program and its display: without one it says so in one line
# and exits 1 at once (it used to run unseen on SDL's offscreen driver at
# full CPU until killed); --windowed keeps a 640x480 resizable window
# instead of covering the screen, and Escape still ends it with 0; without
# a sound device it says so in one line and plays silently.
#   molten_glass_display.sh PRESENTATION
set -u
app=$1
fail=0
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT

# No display at all, and a session with a runtime folder but no server in it.
for environment in "-u XDG_RUNTIME_DIR" "XDG_RUNTIME_DIR=$empty"; do
  # shellcheck disable=SC2086
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $environment timeout 10 "$app" 2>&1)
  code=$?
  echo "without a display ($environment): exit $code: $err"
  [ "$code" = 1 ] || { echo "FAIL: exit code $code, not 1"; fail=1; }
  grep -q "^molten-glass: no display" <<<"$err" || { echo "FAIL: no one-line reason"; fail=1; }
done
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR timeout 10 "$app" 2>&1)
[ "$(wc -l <<<"$err")" = 1 ] || { echo "FAIL: more than one line: $err"; fail=1; }

. "$(dirname "$0")/../e2e/x11_session.sh"
StartX11Session
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
"$app" --windowed &
APP_PID=$!
win=$(WaitForWindow "Molten Glass Cathedral") || { echo "FAIL: no window"; exit 1; }
sleep 1
# matchbox lays every window over the screen; what tells is that the
# program never asked for the full-screen state.
state=$(xprop -id "$win" _NET_WM_STATE)
echo "--windowed: $state"
grep -q FULLSCREEN <<<"$state" && { echo "FAIL: --windowed went full screen"; fail=1; }
CheckEscapeRelease

# No sound device (ALSA asked for a device that is not there): one line of
# ours, not ALSA's eight; -q leaves it out.
for quiet in "" "-q"; do
  # shellcheck disable=SC2086
  SDL_AUDIODRIVER=alsa AUDIODEV=mg-no-such-device "$app" --windowed $quiet 2>"$empty/err" &
  APP_PID=$!
  WaitForWindow "Molten Glass Cathedral" >/dev/null || { echo "FAIL: no window"; exit 1; }
  sleep 1
  CheckEscapeRelease
  echo "no sound device ($quiet): $(cat "$empty/err")"
  if [ -z "$quiet" ]; then
    [ "$(cat "$empty/err")" = "molten-glass: no sound device; playing silently" ] ||
      { echo "FAIL: not one line of ours"; fail=1; }
  else
    [ ! -s "$empty/err" ] || { echo "FAIL: -q still says something"; fail=1; }
  fi
done
exit $fail
