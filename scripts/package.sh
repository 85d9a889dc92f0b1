#!/usr/bin/env bash
# Builds a release of the program and packs it.
#   scripts/package.sh          two Debian packages, checked with lintian (the script fails on any
#                               tag, the pedantic ones and the hints among them): build-release/korvel-headless_*.deb (the program
#                               without a window, for servers) and build-release/korvel_*.deb (the
#                               window; needs the other). A server: `sudo apt install
#                               ./build-release/korvel-headless_*.deb`; a desktop: `sudo apt install
#                               ./build-release/korvel-headless_*.deb ./build-release/korvel_*.deb`.
#                               Remove with `sudo apt-get purge korvel korvel-headless`.
#   scripts/package.sh windows  the Windows program: build-windows/korvel-<version>-win32.zip with the
#                               standalone korvel.exe, and build-windows/korvel-<version>-install.exe,
#                               the per-user installer (NSIS).
# JOBS=N limits the build to N parallel jobs; KORVEL_PACKAGE_MAINTAINER="Name <address>" sets the
# packages' Maintainer field.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
if [ "${1:-}" = windows ]; then bash scripts/setup.sh windows; else bash scripts/setup.sh package; fi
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
settings=(-DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF)
[ -n "${KORVEL_PACKAGE_MAINTAINER:-}" ] && settings+=("-DKORVEL_PACKAGE_MAINTAINER=$KORVEL_PACKAGE_MAINTAINER")
cmake -S . -B "$out" -G Ninja "${settings[@]}" >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" >/dev/null
rm -f "$out"/*.deb
(cd "$out" && cpack -G DEB >cpack.log 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
lint=0
report="$(lintian --pedantic -I --fail-on error,warning,info,pedantic "$out"/*.deb 2>&1)" || lint=$?
# Its note about running as root says nothing about the packages.
grep -v '^running with root privileges' <<<"$report" >&2 || true
[ "$lint" -eq 0 ] || { echo "package.sh: lintian found tags in the packages" >&2; exit 1; }
ls "$out"/*.deb
