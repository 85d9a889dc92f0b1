#!/usr/bin/env bash
# Runs a window test under Wine on the prefix's display with a notification area on it.
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
korvel_wine_ready
korvel_wine_tray
exec wine "$@"
