#!/usr/bin/env bash
# Runs a window test under Wine on the prefix's display with a notification area on it.
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
korvel_wine_ready
korvel_wine_tray
# Wine's desktop process (explorer) is started by the first window program that needs it and
# inherits that program's standard error: started by a test, it holds ctest's pipe, and that test
# waits until the desktop ends (seen: 15 to 35 s). Started here first, detached, it keeps the
# desktop for the Wine server's life; a start while one runs ends at once.
desktop_runs() {
  local pid
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
(
  flock 9
  if ! desktop_runs; then
    setsid wine explorer.exe /desktop </dev/null >/dev/null 2>&1 9>&- &
    for _ in $(seq 50); do desktop_runs && break; sleep 0.1; done
  fi
) 9>"$(dirname "$WINEPREFIX")/display/.desktop-lock"
exec wine "$@"
