#!/usr/bin/env bash
# The Windows program's main window under Wine, as docs/screenshot-windows.png shows it: the twin
# of scripts/screenshot.sh. korvel.exe runs from a folder of its own (its KV.ini beside it) on the
# Wine prefix's private display with a notification area, opens the statistics page and is taken
# with its frame, which Wine draws itself there.
# Usage: scripts/screenshot-windows.sh [--out FILE] [PROGRAM OPTIONS...]   (e.g. --simulate)
# Needs the Windows build (cmake --build --preset windows), Wine, Xvfb, trayer, xdotool and
# imagemagick (scripts/setup.sh windows test installs them).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out=/tmp/korvel-windows.png
if [ "${1:-}" = --out ]; then
  out=$(realpath -m "$2")
  shift 2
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
wine "$work/korvel.exe" "$@" >"$work/korvel.log" 2>&1 &
pid=$!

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
xdotool mousemove 1270 790
sleep 1
import -window root "$work/screen.png"
mkdir -p "$(dirname "$out")"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip -define png:compression-level=9 "$out"
echo "$out"
