#!/usr/bin/env bash
# Runs a Windows program under Wine on a private X server of its own: Wine makes no window
# without a display.
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3<>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
"$here/../../scripts/wine-run.sh" "$@"
