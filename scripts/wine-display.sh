# Sourced by scripts/wine-env.sh: the X server of the Wine prefix. Wine's desktop process
# (explorer, which also holds the notification area) connects to the display of whoever started
# it and lives as long as the Wine server does, so every program of the prefix, window or not,
# gets the same display, started before Wine's own processes. korvel_wine_display_end stops it
# (and the notification area) with the prefix.
korvel_wine_display() {
  local state
  state="$(dirname "$WINEPREFIX")/display"
  mkdir -p "$state"
  (
    flock 9
    if [ -s "$state/pid" ] && kill -0 "$(cat "$state/pid")" 2>/dev/null; then exit 0; fi
    rm -f "$state/number"
    setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
      3>"$state/number" </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$state/pid"
    for _ in $(seq 100); do [ -s "$state/number" ] && exit 0; sleep 0.05; done
    echo "wine-display: Xvfb did not start" >&2
    exit 1
  ) 9>"$state/.lock"
  DISPLAY=":$(head -n1 "$state/number")"
  export DISPLAY
}

# A notification area on the prefix's display, started once.
korvel_wine_tray() {
  local state
  state="$(dirname "$WINEPREFIX")/display"
  (
    flock 9
    if [ -s "$state/trayer" ] && kill -0 "$(cat "$state/trayer")" 2>/dev/null; then exit 0; fi
    setsid trayer --edge top --align right --widthtype request --heighttype pixel --height 24 \
      </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$state/trayer"
  ) 9>"$state/.lock"
}

# Stops the prefix's display and notification area, if they run.
korvel_wine_display_end() {
  local state pid
  state="$(dirname "$WINEPREFIX")/display"
  for pid in "$state/trayer" "$state/pid"; do
    [ -s "$pid" ] && kill "$(cat "$pid")" 2>/dev/null || true
  done
}
