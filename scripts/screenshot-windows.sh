#!/usr/bin/env bash
# The Windows program's main window under Wine, as docs/screenshot-windows.png shows it: the twin
# of scripts/screenshot.sh. korvel.exe runs from a folder of its own (its KV.ini beside it) on the
# Wine prefix's private display with a notification area, opens the statistics page and is taken
# with its frame, which Wine draws itself there.
# With --hidden-start the program starts as most users run it, hidden in the notification area
# ("Прятать  ( KV ) при запуске  Windows" ticked), and the picture is taken after a double click
# on its tray icon has shown the window.
# With --health the picture shows the rig-health page instead (docs/screenshot-windows-health.png).
# Usage: scripts/screenshot-windows.sh [--out FILE] [--hidden-start] [--health] [PROGRAM OPTIONS...]
#        (e.g. --simulate)
# Needs the Windows build (cmake --build --preset windows), Wine, Xvfb, trayer, xdotool and
# imagemagick (scripts/setup.sh windows test installs them).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out=/tmp/korvel-windows.png
if [ "${1:-}" = --out ]; then
  out=$(realpath -m "$2")
  shift 2
fi
hidden_start=
if [ "${1:-}" = --hidden-start ]; then
  hidden_start=1
  shift
fi
health=
if [ "${1:-}" = --health ]; then
  health=1
  shift
fi
program="$here/build-windows/korvel.exe"
[ -f "$program" ] || { echo "screenshot-windows: build the program first ($program)" >&2; exit 1; }

# shellcheck source=scripts/wine-env.sh
source "$here/scripts/wine-env.sh"
korvel_wine_ready
korvel_wine_tray

work=$(mktemp -d)
pid=
cleanup() {
  # The process that Wine made for the program need not be the one started here.
  [ -n "$pid" ] && wine taskkill /f /im korvel.exe >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$program" "$work/korvel.exe"
[ -n "$hidden_start" ] && printf '[KV_hide]\r\nCheckboxVal=1\r\n' >"$work/KV.ini"
wine "$work/korvel.exe" "$@" >"$work/korvel.log" 2>&1 &
pid=$!

if [ -n "$hidden_start" ]; then
  # The notification area holds the program's one icon: a double click on it shows the window.
  sleep 3
  tray=$(xdotool search --class trayer 2>/dev/null | tail -n1)
  [ -n "$tray" ] || { echo "screenshot-windows: no notification area" >&2; exit 1; }
  if xdotool search --onlyvisible --name '^Korvel$' >/dev/null 2>&1; then
    echo "screenshot-windows: the window shows although it was to start hidden" >&2
    exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 100 1
fi

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Korvel$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot-windows: the main window did not appear" >&2; cat "$work/korvel.log" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT of the window
sleep 1.5  # the first discovery pass and the tray icon's embedding

# The client area starts inside Wine's frame; the design places are at 96 dpi from there.
frame_x=$(( (WIDTH - 953) / 2 ))
frame_y=$(( HEIGHT - 529 - frame_x ))
click() {
  xdotool mousemove $((X + frame_x + $1)) $((Y + frame_y + $2)) click 1
}
click 140 111  # the header "Korvel (Прибор)": its pages need a linked device (e.g. --simulate)
sleep 0.3
click 140 167  # "Статистика сбросов"
if [ -n "$health" ]; then
  sleep 0.3
  click 140 450  # the header "Программа", at the bar's bottom while the device page is open
  sleep 0.3
  click 140 451  # its short fifth row: the rig-health page
fi
xdotool mousemove 1270 790
sleep 1
import -window root "$work/screen.png"
mkdir -p "$(dirname "$out")"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip -define png:compression-level=9 "$out"
echo "$out"
