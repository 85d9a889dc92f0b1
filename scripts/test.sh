#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the tests through CTest, once per preset.
# Usage: scripts/test.sh [PRESET...]   (default: default)
#   default  every test
#   asan     every test under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     the HID controller, reader-thread, simulated bus, session-end, event-loop, reboot, echo and
#            metrics tests under
#            ThreadSanitizer (only their targets are built)
#   windows  korvel.exe and the Windows tests, cross-built with mingw-w64 and run under Wine in a
#            Wine prefix of this run's own, removed afterwards; as root, they run as nobody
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
# As root, Wine writes over the read-only attribute (root passes every permission check), and the
# tests of refused writes could not refuse anything: the Windows tests of a root run run as nobody,
# in a home of the run's own, with the build folder theirs for the run. CAP_NET_RAW stays for Wine's
# ICMP echo, which an ordinary user otherwise has only with a ping group.
as_wine_user() {
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
    return
  fi
  setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
    --inh-caps=+net_raw --ambient-caps=+net_raw \
    env HOME="$wine_dir/home" TMPDIR="$wine_dir/tmp" "$@"
}
build_owner=""
end_wine() {
  if [ -n "$wine_dir" ]; then
    WINEPREFIX="$wine_dir/prefix" as_wine_user wineserver -k 2>/dev/null || true
    WINEPREFIX="$wine_dir/prefix" korvel_wine_display_end
    [ -n "$build_owner" ] && chown -R "$build_owner" build-windows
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
    if [ "$(id -u)" -eq 0 ]; then
      mkdir -p "$wine_dir/home" "$wine_dir/tmp"
      chown -R nobody "$wine_dir"
      build_owner="$(stat -c %u:%g build-windows)"
      chown -R nobody build-windows
      as_wine_user test -r scripts/wine-env.sh -a -w build-windows -a -w "$wine_dir/tmp" || {
        echo "== tests: windows: nobody cannot reach $PWD or $wine_dir (the Windows tests run as nobody):" \
          "put the clone and TMPDIR where others may read them" >&2
        exit 1
      }
    fi
    as_wine_user bash -c 'source scripts/wine-env.sh && korvel_wine_ready'
  fi
  if [ "$preset" = windows ]; then
    # Wine now and then kills a test program on its way out, after every check of it passed
    # ("Subprocess killed" with the test's own output saying PASSED). The ones that failed run
    # once more, alone, and must pass then; the first failure stays in the log.
    as_wine_user ctest --preset "$preset" -j "$(nproc)" || {
      echo "== tests: $preset: the failed tests once more, one at a time"
      as_wine_user ctest --preset "$preset" --rerun-failed --output-on-failure
    }
  else
    ctest --preset "$preset" -j "$(nproc)"
  fi
done
