#!/usr/bin/env bash
# Installs what building and running the program needs (scripts/setup.sh build: no test tools),
# builds the program and starts it; every argument is passed through. A fresh build/ is configured
# without the tests and benchmarks (scripts/test.sh adds them); one that has them keeps them.
# With a display ($WAYLAND_DISPLAY or $DISPLAY) the window starts, without one the program runs
# headless (--headless is added); either way it says which on standard error, and why.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
with_tests=OFF
grep -qx 'KORVEL_BUILD_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null && with_tests=ON
cmake --preset default -DKORVEL_BUILD_TESTS=$with_tests -DKORVEL_BUILD_BENCH=$with_tests >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

args=("$@")
headless_asked=no
for a in "${args[@]}"; do
  [ "$a" = "--headless" ] && headless_asked=yes
done
if [ "$headless_asked" = yes ]; then
  echo "run.sh: starting without a window: --headless was given" >&2
elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: starting the window: a Wayland display is set (WAYLAND_DISPLAY=$WAYLAND_DISPLAY)" >&2
elif [ -n "${DISPLAY:-}" ]; then
  echo "run.sh: starting the window: an X display is set (DISPLAY=$DISPLAY)" >&2
else
  echo "run.sh: starting without a window (--headless): neither DISPLAY nor WAYLAND_DISPLAY is set" >&2
  args=(--headless "${args[@]}")
fi
exec "$here/build/frontend/qt/korvel" "${args[@]}"
