#!/usr/bin/env bash
# Runs one Windows program of the build under Wine (the tests' CMAKE_CROSSCOMPILING_EMULATOR).
set -euo pipefail
# shellcheck source=scripts/wine-env.sh
source "$(dirname "$(readlink -f "$0")")/wine-env.sh"
korvel_wine_ready
exec wine "$@"
