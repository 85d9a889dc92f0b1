#!/usr/bin/env bash
# Screenshots of the main window's pages on a private X server with trayer as notification area.
# Usage: scripts/screenshot.sh [--out DIR] [--main-png FILE] [--health-png FILE] [PROGRAM OPTIONS...]
#        (e.g. --simulate)
# Writes DIR/<n>-<page>.png, each of the whole screen (default DIR: /tmp/korvel-shots). With
# --main-png it also writes FILE: the main window alone on its statistics page, the picture that
# README shows (scripts/screenshot.sh --main-png docs/screenshot-main.png --simulate). With
# --health-png the same for the rig-health page (docs/screenshot-health.png).
# Needs the build (scripts/run.sh or cmake --build) and Xvfb, trayer, xdotool and imagemagick
# (scripts/setup.sh test installs them).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out=/tmp/korvel-shots
main_png=
health_png=
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --main-png) main_png=$(realpath -m "$2"); shift 2 ;;
    --health-png) health_png=$(realpath -m "$2"); shift 2 ;;
    *) break ;;
  esac
done
program="$here/build/frontend/qt/korvel"
[ -x "$program" ] || { echo "screenshot: build the program first ($program)" >&2; exit 1; }
mkdir -p "$out"

# A throw-away session: own lock file folder and settings folder, so a running instance and the
# user's settings stay untouched.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)

mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
  "$program" "$@" >"$work/korvel.log" 2>&1 &
pids+=($!)

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Korvel$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: the main window did not appear" >&2; cat "$work/korvel.log" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y of the window
sleep 1.5  # the first discovery pass and the tray icon's embedding

shot() {
  sleep 0.4
  import -window root "$out/$1.png"
  echo "$out/$1.png"
}
# Clicks at a point of the window in design pixels (96 dpi).
click() {
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}

# The navigation bar at (0, 96), 281 x 369: header buttons 30 px, large buttons from 10 px below
# the open page's header, one every 70 px. Without a linked device the device page is disabled and
# "Программа" is open; the clicks below land on harmless places in either state.
shot 01-start
click 140 111  # header "Korvel (Прибор)": opens when enabled
click 140 450  # then header "Программа" at the bottom, or empty bar space below its last button
shot 02-program-page
click 140 197; shot 03-ping
click 140 267; shot 04-adapters
click 140 337; shot 05-program-settings
click 140 111  # header "Korvel (Прибор)"; its pages need a linked device (e.g. --simulate)
shot 06-device-page
click 140 167; shot 07-statistics
click 140 237; shot 08-countdown
click 140 307; shot 09-device-settings
# "Программа" at the bottom again, then its short fifth row: the rig-health page.
click 140 450
click 140 451; shot 10-health
click 140 111  # back to the device page for the main picture

# The window alone, without the pointer's hover on a button, cut to the window (its content: no
# window manager draws a frame here).
window_png() {
  xdotool mousemove 1270 10
  sleep 0.6
  mkdir -p "$(dirname "$1")"
  import -window root "$work/window.png"
  convert "$work/window.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip -define png:compression-level=9 "$1"
  echo "$1"
}

if [ -n "$main_png" ]; then
  # The statistics page once more (the list refills from the device).
  click 140 167
  window_png "$main_png"
fi
if [ -n "$health_png" ]; then
  click 140 450
  click 140 451
  window_png "$health_png"
fi
