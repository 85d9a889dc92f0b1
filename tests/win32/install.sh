#!/usr/bin/env bash
# The per-user installer under Wine: a silent install (/S) puts korvel.exe, its uninstaller, the
# Start menu entry and the "Apps and features" entry in place; the installed program runs on the
# simulated device; a silent uninstall removes the start-with-Windows value and everything else
# but the settings file KV.ini, which it keeps.
# Usage: install.sh KORVEL_EXE NSIS_SCRIPT
set -euo pipefail
exe="$(readlink -f "$1")"
script="$(readlink -f "$2")"
here="$(dirname "$(readlink -f "$0")")"
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
korvel_wine_ready
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && wine taskkill /f /im korvel.exe >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install: $*" >&2
  exit 1
}

makensis -V2 -DEXE="$exe" -DOUTFILE="$work/setup.exe" "$script" >/dev/null
local_app=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
dir="$(winepath -u "$local_app\\Programs\\Korvel" 2>/dev/null)"
menu="$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)"
uninst='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvel'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
rm -rf "$dir"

# A program of an earlier test on its way out would make the installer wait for its end.
wine taskkill /f /im korvel.exe >/dev/null 2>&1 || true
wine "$work/setup.exe" /S
[ -f "$dir/korvel.exe" ] || fail "no korvel.exe in $dir"
[ -f "$dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$menu/Korvel.lnk" ] || fail "no Start menu entry in $menu"
wine reg query "$uninst" /v UninstallString >/dev/null 2>&1 || fail "no entry in Apps and features"

# The installed program runs: on the simulated device it feeds the device within seconds.
wine "$dir/korvel.exe" --simulate --trace 2>"$work/trace.txt" >/dev/null &
pid=$!
for _ in $(seq 100); do grep -q '^trace [0-9]* out 00 13 2F [0-9A-F][1-9A-F]' "$work/trace.txt" && break; sleep 0.1; done
grep -q '^trace ' "$work/trace.txt" || fail "the installed program sent nothing"
# Ended as Windows ends a program: the process that Wine made for it need not be the one started
# here.
wine taskkill /f /im korvel.exe >/dev/null 2>&1
wait "$pid" 2>/dev/null || true
pid=

# What the user leaves behind: the settings and the start-with-Windows value.
printf '[KV_hide]\r\nCheckboxVal=1\r\n' >"$dir/KV.ini"
wine reg add "$run_key" /v "$local_app\\Programs\\Korvel\\korvel.exe" /d "\"$local_app\\Programs\\Korvel\\korvel.exe\"" /f >/dev/null 2>&1
# The uninstaller runs on from a copy of itself: wait until it is done.
wine "$dir/uninstall.exe" /S
for _ in $(seq 100); do [ ! -e "$dir/uninstall.exe" ] && break; sleep 0.1; done
left=$(cd "$dir" && ls -A)
[ "$left" = KV.ini ] || fail "left behind: $left"
grep -q 'CheckboxVal=1' "$dir/KV.ini" || fail "KV.ini changed"
[ ! -e "$menu/Korvel.lnk" ] || fail "the Start menu entry stayed"
! wine reg query "$uninst" >/dev/null 2>&1 || fail "the Apps and features entry stayed"
! wine reg query "$run_key" /v "$local_app\\Programs\\Korvel\\korvel.exe" >/dev/null 2>&1 || fail "the Run value stayed"
rm -rf "$dir"
echo "install: ok"
