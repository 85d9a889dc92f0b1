#!/usr/bin/env bash
# korvel.exe with its window and with --headless, side by side, each on a watchdog through Wine's
# own HID stack: a copy of the run's prefix whose Wine server starts inside a umockdev test bed, so
# that Wine's udev bus (winebus, in winedevice.exe) finds the bed's watchdog and keyboard. The
# device program makes the bed, plays the watchdog and drives the session (session.sh).
# Usage: run.sh KORVEL_EXE WINDOW_TEXTS_EXE DEVICE_PROGRAM
# For a look at a failed run: KORVEL_WINE_KEEP=1 keeps the runs' folders (the program's output in
# out.log), KORVEL_WINE_ARGS adds options (--trace), KORVEL_WINE_LOG takes the output of Wine's
# own processes (with WINEDEBUG=+hid, what winebus found).
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
korvel_wine_ready
runs="$(mktemp -d "${TMPDIR:-/tmp}/korvel-wine-hid.XXXXXX")"
cleanup() {
  local work
  for work in "$runs"/*/; do
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$work/prefix" korvel_wine_display_end
  done
  [ -n "${KORVEL_WINE_KEEP:-}" ] || rm -rf "$runs"
}
trap cleanup EXIT

# One program on a test bed of its own: MODE window or headless.
run_mode() {
  local mode="$1" work="$runs/$1"
  mkdir "$work"
  cp -a "$WINEPREFIX" "$work/prefix"
  # winebus tries its SDL bus first, and without libSDL2 it starts no udev bus in its place. A key
  # written again at the end of the registry file adds to the key read before.
  printf '\n[System\\\\CurrentControlSet\\\\Services\\\\winebus]\n"Enable SDL"=dword:00000000\n' >>"$work/prefix/system.reg"
  mkdir "$work/app"
  cp "$korvel" "$work/app/korvel.exe"
  # The end of the session sends the notice.
  printf '[Message_KV_Correct]\r\nCheckboxVal=1\r\n' >"$work/app/KV.ini"
  KORVEL_WINE_WORK="$work" KORVEL_WINDOW_TEXTS="$texts" WINEPREFIX="$work/prefix" \
    umockdev-wrapper "$device" "$here/session.sh" "$mode"
}

korvel="$1" texts="$2" device="$3"
run_mode window >"$runs/window.out" 2>&1 &
window=$!
run_mode headless >"$runs/headless.out" 2>&1 &
headless=$!
status=0
wait "$window" || status=1
wait "$headless" || status=1
for mode in window headless; do
  grep -v "cannot be preloaded" "$runs/$mode.out" | sed "s/^/$mode: /"
done
exit "$status"
