#!/usr/bin/env bash
# The Wine session of run.sh, one step at a time, run by the device program inside the test bed.
# Usage: session.sh start MODE | shown MODE | end | stop      (KORVEL_WINE_WORK etc. from run.sh)
set -uo pipefail
here="$(dirname "$(readlink -f "$0")")"
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
work="$KORVEL_WINE_WORK"
korvel_wine_display
case "$1" in
  start)
    # The server and Wine's own processes started here inherit the test bed; all of them with
    # their descriptors closed, so that the device program's pipe ends with this step.
    wineserver -p60 </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>"${KORVEL_WINE_LOG:-/dev/null}"
    args=()
    [ "$2" = headless ] && args=(--headless)
    if [ -n "${KORVEL_WINE_ARGS:-}" ]; then
      read -r -a more <<<"$KORVEL_WINE_ARGS"
      args+=("${more[@]}")
    fi
    (
      cd "$work/app" && wine korvel.exe "${args[@]}" </dev/null >"$work/out.log" 2>&1
      echo "exit $?" >"$work/exit"
    ) </dev/null >/dev/null 2>&1 &
    ;;
  shown)
    if [ "$2" = headless ]; then
      cat "$work/out.log" "$work/app/korvel.log" 2>/dev/null
    else
      wine "$KORVEL_WINDOW_TEXTS" 2>/dev/null
    fi
    ;;
  end)
    wine wineboot --end-session </dev/null >/dev/null 2>&1
    for _ in $(seq 150); do [ -s "$work/exit" ] && break; sleep 0.1; done
    cat "$work/exit" 2>/dev/null || echo "still running"
    ;;
  stop)
    wineserver -k 2>/dev/null
    korvel_wine_display_end
    ;;
esac
