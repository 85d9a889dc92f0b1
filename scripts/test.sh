#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the tests through CTest, once per preset.
# Usage: scripts/test.sh [PRESET...]   (default: default)
#   default  every test
#   asan     every test under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     the HID controller, reader-thread, simulated bus, session-end and metrics tests under
#            ThreadSanitizer (only their targets are built)
# A sanitizer report fails its test and so the run.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default)
bash scripts/setup.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
for preset in "${presets[@]}"; do
  echo "== tests: $preset"
  cmake --preset "$preset" -DKORVEL_WERROR=$werror >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset" -j "$(nproc)"
done
