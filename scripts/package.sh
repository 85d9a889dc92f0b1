#!/usr/bin/env bash
# Builds a release of the program and packs it as two Debian packages: build-release/korvel-headless_*.deb
# (the program without a window, for servers) and build-release/korvel_*.deb (the window; needs the other).
# A desktop: `sudo apt install ./build-release/korvel*.deb`; a server: `sudo apt install
# ./build-release/korvel-headless_*.deb`. Remove with `sudo dpkg -r korvel korvel-headless`.
# JOBS=N limits the build to N parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
out="$here/build-release"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" >/dev/null
rm -f "$out"/korvel_*.deb "$out"/korvel-headless_*.deb
(cd "$out" && cpack -G DEB >cpack.log 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/korvel-headless_*.deb "$out"/korvel_*.deb
