#!/usr/bin/env bash
# Builds a release of the program and packs it.
#   scripts/package.sh          a Debian package: build-release/korvel_*.deb. Install it with
#                               `sudo apt install ./build-release/korvel_*.deb`, remove it with
#                               `sudo dpkg -r korvel`.
#   scripts/package.sh windows  the Windows program: build-windows/korvel-<version>-win32.zip with the
#                               standalone korvel.exe, and build-windows/korvel-<version>-install.exe,
#                               the per-user installer (NSIS).
# JOBS=N limits the build to N parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
version=$(sed -n 's/^project(korvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

if [ "${1:-}" = windows ]; then
  out="$here/build-windows"
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "${JOBS:-$(nproc)}" --target korvel >/dev/null
  exe="$out/korvel.exe"
  [ -f "$exe" ] || { echo "package: korvel.exe was not built" >&2; exit 1; }
  zip="$out/korvel-$version-win32.zip"
  rm -f "$zip"
  (cd "$(dirname "$exe")" && zip -q -9 "$zip" korvel.exe)
  makensis -V2 -DEXE="$exe" -DOUTFILE="$out/korvel-$version-install.exe" -DVERSION="$version" \
    packaging/windows/korvel.nsi >/dev/null
  ls "$zip" "$out/korvel-$version-install.exe"
  exit 0
fi
out="$here/build-release"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" >/dev/null
rm -f "$out"/korvel_*.deb
(cd "$out" && cpack -G DEB >cpack.log 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/korvel_*.deb
