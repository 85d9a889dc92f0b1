# Sourced: the Wine environment of the Windows tests. WINEPREFIX names the prefix (scripts/test.sh
# makes a fresh one per run; otherwise one per user is kept between runs). korvel_wine_ready makes
# the prefix once and starts its server first, with its descriptors closed: a server that a test
# program started would inherit ctest's output pipe and keep every test waiting for it.
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine takes the ANSI code page from the locale: Windows-1251 for the program's Russian texts.
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
# No Mono or Gecko: the tests need neither, and asking for them slows every new prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/korvel-wine-$(id -u)/prefix}"
# shellcheck source=scripts/wine-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-display.sh"

korvel_wine_ready() {
  local parent
  korvel_wine_display
  parent="$(dirname "$WINEPREFIX")"
  mkdir -p "$parent"
  (
    flock 9
    # Without -f the server goes to the background once it listens; when one runs already for the
    # prefix, this one ends at once (status 2). A new server also needs Wine's own processes
    # (services, device drivers) started here, detached, for the same reason as the server.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineserver -p60 >/dev/null 2>&1 </dev/null 9>&- || true
      wineboot -i >/dev/null 2>&1 </dev/null 9>&-
      # Wine draws the windows' frames itself: with no window manager on the display, a window
      # left to one waits two seconds for it each time it is hidden.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null 9>&-
      # The server writes the registry out when it ends (otherwise only now and then): copies of
      # the prefix (the HID tests make them) then start from the whole of it.
      wineserver -k >/dev/null 2>&1 </dev/null 9>&- || true
      wineserver -w >/dev/null 2>&1 </dev/null 9>&- || true
    fi
    if wineserver -p60 >/dev/null 2>&1 </dev/null 9>&-; then
      wineboot >/dev/null 2>&1 </dev/null 9>&-
    fi
  ) 9>"$parent/.lock"
}
