#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the tests through CTest, once per preset.
# Usage: scripts/test.sh [PRESET...]   (default: default)
#   default  every test
#   asan     every test under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     the HID controller, reader-thread, simulated bus, session-end, event-loop, reboot, echo and
#            metrics tests under
#            ThreadSanitizer (only their targets are built)
#   windows  korvel.exe and the Windows tests, cross-built with mingw-w64 and run under Wine in a
#            Wine prefix of this run's own, removed afterwards
# A sanitizer report fails its test and so the run.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default)
# The Linux tests' tools for the Linux presets, the Windows toolchain and Wine for the windows one.
bash scripts/setup.sh $(for p in "${presets[@]}"; do [ "$p" = windows ] && echo windows || echo test; done | sort -u)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
wine_dir=""
end_wine() {
  if [ -n "$wine_dir" ]; then
    WINEPREFIX="$wine_dir/prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$wine_dir/prefix" korvel_wine_display_end
    rm -rf "$wine_dir"
  fi
}
trap end_wine EXIT
for preset in "${presets[@]}"; do
  echo "== tests: $preset"
  cmake --preset "$preset" -DKORVEL_WERROR=$werror >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  if [ "$preset" = windows ]; then
    wine_dir="$(mktemp -d "${TMPDIR:-/tmp}/korvel-wine.XXXXXX")"
    export WINEPREFIX="$wine_dir/prefix"
    # shellcheck source=scripts/wine-env.sh
    source scripts/wine-env.sh
    korvel_wine_ready
  fi
  if [ "$preset" = windows ]; then
    # Wine now and then kills a test program on its way out, after every check of it passed
    # ("Subprocess killed" with the test's own output saying PASSED). The ones that failed run
    # once more, alone, and must pass then; the first failure stays in the log.
    ctest --preset "$preset" -j "$(nproc)" || {
      echo "== tests: $preset: the failed tests once more, one at a time"
      ctest --preset "$preset" --rerun-failed --output-on-failure
    }
  else
    ctest --preset "$preset" -j "$(nproc)"
  fi
done
