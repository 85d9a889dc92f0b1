#!/usr/bin/env bash
# Installs what is missing, builds the program and runs every test through CTest.
# Usage: scripts/test.sh [PRESET]   (default: default; also asan, tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/setup.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset "$preset" -DKORVEL_WERROR=$werror >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
