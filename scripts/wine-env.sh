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

korvel_wine_ready() {
  local parent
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
      # Without an X display, windows (the loop's hidden one, message boxes) need Wine's null
      # graphics driver; with one (Xvfb) they show there.
      if [ -z "${DISPLAY:-}" ]; then
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null 9>&-
      fi
    elif wineserver -p60 >/dev/null 2>&1 </dev/null 9>&-; then
      wineboot >/dev/null 2>&1 </dev/null 9>&-
    fi
  ) 9>"$parent/.lock"
}
